// Values of the window system's message boxes and window commands, as the
// module passes them and the host reads them. Named apart from the window
// system's own macros, so that plug-in code may include both.
#pragma once

#include <cstdint>

namespace quavix::window {

// Message box styles: the buttons in the low four bits, the icon in the next
// four.
inline constexpr std::uint32_t kButtonsMask = 0x0F;
inline constexpr std::uint32_t kOk = 0x00;
inline constexpr std::uint32_t kOkCancel = 0x01;
inline constexpr std::uint32_t kAbortRetryIgnore = 0x02;
inline constexpr std::uint32_t kYesNoCancel = 0x03;
inline constexpr std::uint32_t kYesNo = 0x04;
inline constexpr std::uint32_t kRetryCancel = 0x05;
inline constexpr std::uint32_t kCancelTryContinue = 0x06;
inline constexpr std::uint32_t kIconMask = 0xF0;
inline constexpr std::uint32_t kIconError = 0x10;
inline constexpr std::uint32_t kIconQuestion = 0x20;
inline constexpr std::uint32_t kIconWarning = 0x30;
inline constexpr std::uint32_t kIconInformation = 0x40;

// The button a message box was closed with; 0 when no box could be shown.
inline constexpr int kNoBox = 0;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerAbort = 3;
inline constexpr int kAnswerRetry = 4;
inline constexpr int kAnswerIgnore = 5;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
inline constexpr int kAnswerTryAgain = 10;
inline constexpr int kAnswerContinue = 11;

// Window commands for showing and hiding a window.
inline constexpr int kHide = 0;
inline constexpr int kShowNormal = 1;

}  // namespace quavix::window
