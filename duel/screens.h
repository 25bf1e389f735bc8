#pragma once

namespace tov {
class Game;

// Registers `spgamescreen`, the single-player duel against the computer.
void registerDuelScenes(Game& game);
} // namespace tov
