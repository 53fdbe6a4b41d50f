#pragma once
// Facts about the running application, per world (several worlds in one process each have their
// own): platform, version, paths, frame-rate target, focus, reachability, quality level.
// Nothing here opens anything: OpenURL records the address for tests and tools.
#include <string>
#include <vector>

#include "platform/engine/Event.h"

namespace eng {

class World;

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application {
public:
    static bool isMobile();
    static std::string platform();  // "Android" on the phone build, else "Linux"
    static const std::string& version();
    static void SetVersion(std::string version);
    static std::string dataPath();            // the content root
    static std::string persistentDataPath();  // the profile's data directory ("" when none)
    static int targetFrameRate();             // -1: as fast as the host steps
    static void SetTargetFrameRate(int fps);
    static void Quit();
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedURLs();
    static bool isFocused();
    static void SetFocused(bool focused);  // raises focusChanged when it changes
    static Event<bool>& focusChanged();
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);
};

enum class AnisotropicFiltering { Disable = 0, Enable = 1, ForceEnable = 2 };

class QualitySettings {
public:
    static int GetQualityLevel();
    // Out of range is refused with an error line.
    static void SetQualityLevel(int level);
    static const std::vector<std::string>& names();
    // Texture filtering, recorded for the renderer a window would have.
    static AnisotropicFiltering anisotropicFiltering();
    static void SetAnisotropicFiltering(AnisotropicFiltering mode);
};

}  // namespace eng
