/*
 * Declares the texts as static members, so code reads them through the struct's name and needs no
 * object. The values stand in the source file: rewording a text recompiles that file alone, while
 * adding or renaming one also touches the code that includes this header.
 */
#pragma once
// The fixed English texts and format strings compiled into the game. They are constants, the same
// in every world; the translated texts live in the "Localization" asset (kx_Localization).
// Formats take their values as arguments ({0}, {1}): a value is never read as a format.
#include <array>
#include <string>

// Each member needs exactly one definition in the source file; a missing one shows up only at link
// time, once some code uses it. The members are const, so a filled-in text is always a new string
// and the format stays as it was.
struct kx_GameTexts {
    static const std::string Players;
    static const std::string TDM;
    static const std::string FFA;
    static const std::string CTF;
    static const std::string SND;
    static const std::string CP;
    static const std::string GR;
    static const std::string LSM;
    static const std::string PickUpMedicalKit;
    static const std::string PickUpAmmoKit;
    static const std::string PickUpWeapon;
    static const std::string PickUpWeaponEquipped;
    static const std::string PlayerStart;
    static const std::string Killed;
    static const std::string HeadShot;
    static const std::string JoinedInMatch;
    static const std::string LeftOfMatch;
    static const std::string CommittedSuicide;
    static const std::string DeathByFall;
    static const std::string KilledEnemy;
    static const std::string HeatShotBonus;
    static const std::string JoinIn;
    // Needs three values, {0} to {2}. The type does not show how many values a text takes, so look
    // at its definition before formatting it.
    static const std::string GRPlayerWinning;
    static const std::string NoLimit;
    static const std::string Spectating;
    static const std::string KillingInAction;
    static const std::string ServerMesagge;
    static const std::string OpenChatStart;
    static const std::string NoOneWonName;
    static const std::string AFKWarning;
    static const std::string FinalOneMatch;
    static const std::string FinalRounds;
    static const std::string FinalWinner;
    static const std::string NoRoomsCreated;
    static const std::string Spectators;
    static const std::string WaitingPlayers;
    static const std::string RespawnIn;
    static const std::string LoadingLocalContent;
    static const std::string ConnectingToGameServer;
    static const std::string DisconnectCause;
    static const std::string CaptureTheFlag;
    static const std::string ObtainedFlag;
    static const std::string CoverPointTime;
    static const std::string FireTypeAuto;
    static const std::string FireTypeSemi;
    static const std::string FireTypeSingle;
    // The count is part of the type and has to agree with the definition.
    static const std::array<std::string, 3> AntiStropicOptions;
    static const std::string RoomsCreated;
    static const std::string PlayersOnline;
    static const std::string PlayersPlaying;
    static const std::string PlayersInLobby;
    static const std::string KickConfirmation;
    static const std::string KickFailed;
    static const std::string VoteBy;
    static const std::string KickQuestion;
    static const std::string YouVote;
    static const std::string Kills;
    static const std::string Deaths;
    static const std::string Score;
    static const std::string TimePlayed;
    static const std::string WinMatch;
    static const std::string TotalScore;
    static const std::string BR;
    static const std::string BRWin;
    static const std::string BRLose;
    // Take the range for a random pick from size(), not from a number written elsewhere, so that
    // it follows a change of the count.
    static const std::array<std::string, 87> RandomNames;
};
