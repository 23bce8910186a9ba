/*
 * Holds the application's plain rules: the error box texts, the game folder name, the sleep and
 * carry arithmetic that paces frames, and the Alt+Enter tests over the key states and the frame's
 * key presses. None of them reads the application object; frame() feeds them the frame timer,
 * refresh rate and input each frame, and showError passes a_errorText the mangled user folder and
 * crash message.
 */
#include "mirel/kernel/a_application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

aApplication* aApplication::ms_instance = nullptr;
const char* aApplication::ms_commandLine = nullptr;
aPlatformRect aApplication::ms_workArea;

std::string a_errorText(int32_t code, const std::string& userFolder, const std::string& crashMessage) {
    switch (code) {
    case A_ERROR_LOG_OPEN:
        return "Game error. Please reinstall.";
    case A_ERROR_FILE_NOT_FOUND:
    case A_ERROR_LOADER_FAILED:
        return "Could not load required media.";
    case A_ERROR_DRIVER:
        return "A serious problem occurred with the display driver.\nPlease install latest drivers.";
    case A_ERROR_NO_D3D:
    case A_ERROR_NO_DEVICE:
        return "Could not initialize Direct3D.\nTo solve this problem you may want to check that the\n"
               "latest version of DirectX and latest version of drivers\nfor your video card are correctly "
               "installed.";
    case A_ERROR_CRASH: {
        std::string text = "Critical error. File \"crash.dmp\" has been saved to \n\"" + userFolder + "\"\n";
        if (!crashMessage.empty()) {
            text += crashMessage;
            std::string out;
            for (size_t i = 0; i < text.size(); ++i) {
                // Only a backslash followed by 'n' becomes a line break, anywhere in the text,
                // folder included; a lone trailing backslash is kept as it is.
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                    out += '\n';
                    ++i;
                } else {
                    out += text[i];
                }
            }
            text = out;
        }
        return text;
    }
    default:
        return "Unknown error. Please reinstall or contact user support.";
    }
}

std::string a_gameFolder(const std::string& company, const std::string& product) {
    return (company.empty() ? std::string() : company + "/") + product + "/";
}

uint32_t a_paceSleepMs(float elapsed, float target) {
    // Written as !(elapsed < target) so that a NaN on either side also gives 0. Example: elapsed
    // 0.010, target 1/60 s gives (0.01667 - 0.010) x 1000 = 6.67, truncated to 6.
    if (!(elapsed < target)) {
        return 0;
    }
    return static_cast<uint32_t>((target - elapsed) * 1000.0f);
}

namespace {
float refreshSeconds(uint32_t refreshRate) {
    // Example: 0x1003C masks to 0x3C, which is 60 Hz.
    uint32_t hz = refreshRate & 0xffffu;
    if (hz == 0) {
        hz = 60; // unknown rate: the common one rather than a division by zero
    }
    return 1.0f / static_cast<float>(hz);
}
} // namespace

uint32_t a_vsyncSleepMs(float elapsed, uint32_t refreshRate) {
    return a_paceSleepMs(elapsed, refreshSeconds(refreshRate));
}

float a_vsyncCarry(float carry, float elapsed, uint32_t refreshRate) {
    const float target = refreshSeconds(refreshRate);
    const float next = carry + target - elapsed;
    // Example at 60 Hz: carry 0.002 with elapsed 0.015 gives 0.00367. A late frame that goes
    // negative is clamped to 0, and a NaN or infinite result restarts the carry at 0.
    return std::isfinite(next) ? std::clamp(next, 0.0f, target) : 0.0f;
}

bool a_isAltEnter(uint32_t leftAlt, uint32_t rightAlt, uint32_t enter) {
    // States 2 (pressed) and 3 (held) both count as Alt down. Enter must be 2, so a held Enter
    // triggers only once.
    bool alt = leftAlt >= 2 || rightAlt >= 2;
    return alt && enter == 2;
}

bool a_hasAltEnterPress(const std::vector<aKeyPress>& presses) {
    for (const aKeyPress& press : presses) {
        if (press.scanCode == A_KEY_RETURN && (press.modifiers & A_KEYMOD_ALT)) {
            return true;
        }
    }
    return false;
}
