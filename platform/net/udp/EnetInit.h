#pragma once
// Private: ENet wants one global initialisation per process.
namespace net {
bool EnsureEnet();
}
