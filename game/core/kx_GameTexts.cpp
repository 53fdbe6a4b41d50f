/*
 * Holds the wording of the game's fixed texts, built once at program start and constant from then
 * on. Some entries are finished labels; others are formats whose {0}, {1} and {2} are filled by
 * position when the text is shown. Several carry bold, size or color tags, so whatever displays
 * them has to understand rich text. A static initialiser in another source file must not read
 * them, because C++ does not fix the order of initialisation between source files.
 */
#include "game/core/kx_GameTexts.h"

const std::string kx_GameTexts::Players = "Players";
const std::string kx_GameTexts::TDM = "Team Death Match";
const std::string kx_GameTexts::FFA = "Free For All";
const std::string kx_GameTexts::CTF = "Capture The Flag";
const std::string kx_GameTexts::SND = "Search And Destroy";
const std::string kx_GameTexts::CP = "Cover Point";
const std::string kx_GameTexts::GR = "Gun Race";
const std::string kx_GameTexts::LSM = "Last Man Standing";
const std::string kx_GameTexts::PickUpMedicalKit = "Picked up a medical kit";
const std::string kx_GameTexts::PickUpAmmoKit = "Picked up an ammo kit";
// The key is a literal part of the text, so a changed key binding needs a change here too. The
// value lands inside the bold tags: with Rifle as {0}, only the key and Rifle are bold.
const std::string kx_GameTexts::PickUpWeapon = "PRESS <b>[E]</b> TO PICK UP <b>{0}</b>";
const std::string kx_GameTexts::PickUpWeaponEquipped = "YOU ALREADY CARRY <b>{0}</b>";
const std::string kx_GameTexts::PlayerStart = "PLAYER STAR:\n<size=14><color=black>{0}</color></size>";
const std::string kx_GameTexts::Killed = "Killed";
const std::string kx_GameTexts::HeadShot = "HeadShot!";
const std::string kx_GameTexts::JoinedInMatch = "Joined the match";
const std::string kx_GameTexts::LeftOfMatch = "Left the match";
const std::string kx_GameTexts::CommittedSuicide = "Committed suicide";
const std::string kx_GameTexts::DeathByFall = "Died from a fall";
const std::string kx_GameTexts::KilledEnemy = "Killed Enemy";
const std::string kx_GameTexts::HeatShotBonus = "HeadShot Bonus";
const std::string kx_GameTexts::JoinIn = "Joined in";
// Takes three values in this order: a name, then the two sides of the slash. Ada, 5 and 20 give
// "Ada | 5/20" on the second line.
const std::string kx_GameTexts::GRPlayerWinning =
    "PLAYER WINNING:\n<size=10><color=black>{0} | {1}/{2}</color></size>";
const std::string kx_GameTexts::NoLimit = "No Limit";
const std::string kx_GameTexts::Spectating = "Spectating";
const std::string kx_GameTexts::KillingInAction = "KILLED IN ACTION";
const std::string kx_GameTexts::ServerMesagge = "[Server]";
const std::string kx_GameTexts::OpenChatStart =
    "Press <b>[T]</b> to chat with everyone, <b>[Y]</b> with your team";
const std::string kx_GameTexts::NoOneWonName = "No One";
const std::string kx_GameTexts::AFKWarning = "You are AFK, you will be kicked in: {0}";
// Neither this text nor the next one has a placeholder or a trailing space, so a countdown has to
// be joined on, with its own space, where the text is shown.
const std::string kx_GameTexts::FinalOneMatch = "Return to Lobby in";
const std::string kx_GameTexts::FinalRounds = "Next Round in";
const std::string kx_GameTexts::FinalWinner = "Won this round!";
const std::string kx_GameTexts::NoRoomsCreated = "THERE ARE NOT ROOMS CREATED YET, CREATE ONE TO PLAY.";
const std::string kx_GameTexts::Spectators = "Spectators: {0}";
// The values 2 and 8 give "2 OF 8". Swapped arguments would format just as well, so nothing but
// the caller keeps their order right.
const std::string kx_GameTexts::WaitingPlayers = "WAITING FOR PLAYERS <b>{0} OF {1}</b>";
const std::string kx_GameTexts::RespawnIn = "RESPAWN IN: {0}";
const std::string kx_GameTexts::LoadingLocalContent = "LOADING LOCAL CONTENT...";
const std::string kx_GameTexts::ConnectingToGameServer = "CONNECTING TO QUELT SERVER...";
const std::string kx_GameTexts::DisconnectCause = "DISCONNECTED FROM THE SERVER: {0}";
const std::string kx_GameTexts::CaptureTheFlag = "Has capture Flag";
const std::string kx_GameTexts::ObtainedFlag = "Obtained at the {0} flag";
const std::string kx_GameTexts::CoverPointTime = "COVER POINT IN: <b>{0}</b>";
const std::string kx_GameTexts::FireTypeAuto = "AUTO";
const std::string kx_GameTexts::FireTypeSemi = "SEMI";
const std::string kx_GameTexts::FireTypeSingle = "SINGLE";
// An option is known only by its position: 0 is Disable, 1 is Enable, 2 is Force Enable.
// Reordering them changes the label that an index shows.
const std::array<std::string, 3> kx_GameTexts::AntiStropicOptions = {"Disable", "Enable", "Force Enable"};
const std::string kx_GameTexts::RoomsCreated = "ROOMS CREATED: {0}";
const std::string kx_GameTexts::PlayersOnline = "PLAYERS ONLINE: {0}";
const std::string kx_GameTexts::PlayersPlaying = "PLAYERS PLAYING: {0}";
const std::string kx_GameTexts::PlayersInLobby = "PLAYERS IN LOBBY: {0}";
const std::string kx_GameTexts::KickConfirmation = "{0} HAS BEEN KICKED!";
const std::string kx_GameTexts::KickFailed = "{0} HAS NOT BEEN KICKED!";
const std::string kx_GameTexts::VoteBy = "VOTE BY: {0}";
const std::string kx_GameTexts::KickQuestion = "KICK '{0}'?";
const std::string kx_GameTexts::YouVote = "YOU VOTE {0}";
const std::string kx_GameTexts::Kills = "Kills";
const std::string kx_GameTexts::Deaths = "Deaths";
const std::string kx_GameTexts::Score = "Score";
const std::string kx_GameTexts::TimePlayed = "Time Played";
// The plus sign belongs to the format: 50 gives "+50", and a negative value would show both signs.
const std::string kx_GameTexts::WinMatch = "Win Match: +{0}";
const std::string kx_GameTexts::TotalScore = "Total Score";
const std::string kx_GameTexts::BR = "Battle Royale";
const std::string kx_GameTexts::BRWin = "WINNER WINNER PIZZA DINNER";
const std::string kx_GameTexts::BRLose = "You Lose";
// Seven rows of eleven names and one of ten make the 87 of the type, so valid indexes run from 0
// to 86. One name too many does not compile; one too few compiles and leaves an empty string at
// the end. Change the size here and in the header together.
const std::array<std::string, 87> kx_GameTexts::RandomNames = {
    "Ada",   "Alba", "Alec",  "Aline", "Amos",  "Anika", "Arlo",  "Asha", "Axel",    "Bea",   "Boris",
    "Bruno", "Cala", "Cyrus", "Dana",  "Dario", "Della", "Dino",  "Edda", "Elian",   "Emil",  "Enzo",
    "Esme",  "Ezra", "Fara",  "Felix", "Fenna", "Gael",  "Greta", "Gus",  "Hana",    "Hugo",  "Ida",
    "Igor",  "Ines", "Ivo",   "Jana",  "Jonas", "Juno",  "Kai",   "Kara", "Kasimir", "Lars",  "Lena",
    "Leo",   "Lia",  "Luca",  "Mara",  "Milo",  "Mira",  "Nadia", "Nico", "Nina",    "Noah",  "Odile",
    "Olaf",  "Omar", "Otto",  "Pia",   "Pavel", "Quinn", "Rafa",  "Rhea", "Rico",    "Rosa",  "Rune",
    "Sami",  "Sara", "Sven",  "Tara",  "Teo",   "Tilda", "Timo",  "Uma",  "Ugo",     "Vera",  "Vito",
    "Wanda", "Wes",  "Xena",  "Yara",  "Yuri",  "Zane",  "Zara",  "Zeno", "Zita",    "Zoltan"};
