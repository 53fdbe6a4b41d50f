#pragma once
// Numeric error replies of the sign-in screen's requests and the message each one shows.
#include <optional>
#include <string>
#include <string_view>

enum class LoginErrorCode : int {
    UserNotExist = 1,
    PasswordIncorrect = 2,
    UserAlreadyRegister = 3,
    InvalidEmail = 4,
    EmailExist = 5,
    EmailNotSend = 6,
    NotActive = 7,
    UserNotFound = 8,
    UserAndEmailNotFound = 9,
    NoUserInRanking = 10,  // declared only; no request produces it
    WrongResetKey = 11,    // the reset key is not the mailed one, or it expired
};

struct LoginError {
    // The code when the reply is one the screen knows (1 to 9, 11).
    std::optional<LoginErrorCode> code;
    // What the message line shows.
    std::string message;
};

// Reads a whole reply as one error code (white space around it allowed). Any other number shows
// "Error code not define: <reply>", a reply that is no number "Unknown error: <reply>".
LoginError DescribeLoginError(std::string_view reply);
