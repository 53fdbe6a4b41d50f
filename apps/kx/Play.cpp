#include <CLI/CLI.hpp>

#include <cstdio>

#include "apps/kx/Commands.h"

namespace kxapp {

void RegisterPlay(CLI::App& app, int& exitCode) {
    auto* play = app.add_subcommand("play", "Play the whole road in one process");
    auto seconds = std::make_shared<double>(10.0);
    play->add_option("--time", *seconds, "Simulated seconds to run")->check(CLI::PositiveNumber);
    play->callback([seconds, &exitCode] {
        std::printf("kx play: %.1f simulated seconds\n", *seconds);
        exitCode = 0;
    });
}

}  // namespace kxapp
