#pragma once

// The name of every scene: the key the scene table registers a screen under and the name a
// screen leaves to. Nothing else in the game spells a scene's name.

namespace tov::scenes {

inline constexpr const char* kTitle = "titlescreen";

// Single battle and the story's set-up.
inline constexpr const char* kCharSelect = "charselect";
inline constexpr const char* kStageSelect = "stageselect";
inline constexpr const char* kLoading = "loadscr";
inline constexpr const char* kStoryCharSelect = "smcharselect";
inline constexpr const char* kStoryIntro = "stybegin";
inline constexpr const char* kContinue = "contscr";
inline constexpr const char* kStoryEnding = "styend";
inline constexpr const char* kCredits = "tovcredits";

inline constexpr const char* kSinglePlayerDuel = "spgamescreen";

// Results and statistics.
inline constexpr const char* kSinglePlayerResults = "sprankscr";
inline constexpr const char* kSinglePlayerStatistics = "statrankscr";
inline constexpr const char* kOnlineStatistics = "mpstatrankscr";
inline constexpr const char* kOnlineResults = "mprankscr";

// Online play.
inline constexpr const char* kLobby = "mprumble";
inline constexpr const char* kRoomCode = "directconnect";
inline constexpr const char* kKeypad = "kbol"; // the overlay over kRoomCode
inline constexpr const char* kOnlineCharSelect = "mpcharselect";
inline constexpr const char* kNetworkedDuel = "mpgamescreen";

} // namespace tov::scenes
