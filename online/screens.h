#pragma once

namespace tov {
class Game;

// Registers the online screens: the lobby `mprumble`, the room code entry `directconnect` with
// its keypad overlay `kbol`, and the networked duel `mpgamescreen`.
void registerOnlineScenes(Game& game);
} // namespace tov
