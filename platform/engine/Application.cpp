/*
 * Answers questions about the running application from two sources: the current World, for
 * platform, paths and quitting, and a per-world ApplicationState, for the values that setters
 * change. QualitySettings shares that same state record. Setters store a value and do not apply it
 * to a device or renderer here; only a focus change notifies subscribers.
 */
#include "platform/engine/Application.h"

#include "platform/core/Log.h"
#include "platform/engine/ContentPaths.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"

namespace eng {

namespace {

// Indexed by quality level, so order matters and the size sets the valid range, 0 to 5. The
// default level 3 is "High".
const std::vector<std::string> kQualityNames = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};

struct ApplicationState {
    std::string version = "1.0";
    int targetFrameRate = -1;
    std::vector<std::string> openedUrls;
    bool focused = true;
    Event<bool> focusChanged;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int quality = 3;
    AnisotropicFiltering anisotropic = AnisotropicFiltering::Enable;
};
const WorldLocal<ApplicationState> kState;

}  // namespace

bool Application::isMobile() {
    return World::Current().IsMobile();
}
std::string Application::platform() {
    return isMobile() ? "Android" : "Linux";
}
// Refers to the stored string itself, so a later SetVersion changes what a held reference shows.
const std::string& Application::version() {
    return kState->version;
}
void Application::SetVersion(std::string version) {
    kState->version = std::move(version);
}
std::string Application::dataPath() {
    return ContentRoot(World::Current()).string();
}
std::string Application::persistentDataPath() {
    return World::Current().Options().dataDir.string();
}
int Application::targetFrameRate() {
    return kState->targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    // Zero and negative rates collapse into the single "no target" value: 0 and -30 both store -1,
    // while 60 is kept.
    kState->targetFrameRate = fps <= 0 ? -1 : fps;
}
void Application::Quit() {
    World::Current().Quit();
}
void Application::OpenURL(const std::string& url) {
    // Repeated addresses are kept, in call order.
    kState->openedUrls.push_back(url);
    core::LogMessage("OpenURL: " + url);
}
const std::vector<std::string>& Application::OpenedURLs() {
    return kState->openedUrls;
}
bool Application::isFocused() {
    return kState->focused;
}
void Application::SetFocused(bool focused) {
    ApplicationState& s = *kState;
    // Setting the same value again must not raise the event, so subscribers see real transitions
    // only.
    if (s.focused == focused) return;
    // Stored before raising, so a handler that calls isFocused() already reads the new value.
    s.focused = focused;
    s.focusChanged.Raise(focused);
}
Event<bool>& Application::focusChanged() {
    return kState->focusChanged;
}
NetworkReachability Application::internetReachability() {
    return kState->reachability;
}
void Application::SetInternetReachability(NetworkReachability reachability) {
    kState->reachability = reachability;
}

int QualitySettings::GetQualityLevel() {
    return kState->quality;
}
void QualitySettings::SetQualityLevel(int level) {
    // Level 6 is refused because six names end at index 5; the stored level stays as it was.
    if (level < 0 || level >= static_cast<int>(kQualityNames.size())) {
        core::LogError("Quality level " + std::to_string(level) + " is out of range; keeping " +
                       std::to_string(kState->quality));
        return;
    }
    kState->quality = level;
}
const std::vector<std::string>& QualitySettings::names() {
    return kQualityNames;
}
AnisotropicFiltering QualitySettings::anisotropicFiltering() {
    return kState->anisotropic;
}
void QualitySettings::SetAnisotropicFiltering(AnisotropicFiltering mode) {
    kState->anisotropic = mode;
}

}  // namespace eng
