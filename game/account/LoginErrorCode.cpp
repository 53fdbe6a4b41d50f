/*
 * Turns the text of an error reply into a code and the line to show for it. A reply that matches
 * no known error keeps its raw text in the message and carries no code, so callers can tell the
 * two cases apart by the optional.
 */
#include "game/account/LoginErrorCode.h"

#include "game/account/kx_DataBaseUtils.h"

LoginError DescribeLoginError(std::string_view reply) {
    int number = 0;
    if (!kx_DataBaseUtils::TryParseInt(reply, number))
        return {std::nullopt, "Unknown error: " + std::string(reply)};
    // Stays null unless a case below assigns it, and that is how an unrecognised number is told
    // from a known one after the switch.
    const char* message = nullptr;
    // The enum has a fixed underlying type, so casting any int is well defined: 42 matches no case
    // and ends as "Error code not define: 42".
    switch (static_cast<LoginErrorCode>(number)) {
        case LoginErrorCode::UserNotExist:
            message = "User with this name not exist";
            break;
        case LoginErrorCode::PasswordIncorrect:
            message = "Password is incorrect!";
            break;
        case LoginErrorCode::UserAlreadyRegister:
            message = "User with this name already exist";
            break;
        case LoginErrorCode::InvalidEmail:
            message = "Invalid email address please type a valid email.";
            break;
        case LoginErrorCode::EmailExist:
            message = "The email is already taken, please try new.";
            break;
        case LoginErrorCode::EmailNotSend:
            message = "Email can't be send.";
            break;
        case LoginErrorCode::NotActive:
            message = "Your account is not active yet, verify your email to active.";
            break;
        case LoginErrorCode::UserNotFound:
            message = "User not found, have you sign out?";
            break;
        case LoginErrorCode::UserAndEmailNotFound:
            message = "User or email is not found, or they are not of the same account.";
            break;
        case LoginErrorCode::WrongResetKey:
            message = "Wrong Reset Key.";
            break;
        // Leaves the message null on purpose of the check below, so a reply of 10 is reported like
        // an undefined number.
        case LoginErrorCode::NoUserInRanking:
            break;
    }
    if (!message) return {std::nullopt, "Error code not define: " + std::string(reply)};
    return {static_cast<LoginErrorCode>(number), message};
}
