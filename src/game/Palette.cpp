#include "game/Palette.h"

#include "game/EnemyKinds.h"

namespace Orvex::Game {

Core::Color Palette::For(EnemyKind k) {
    const EnemyInfo* info = FindKind(k);
    return info ? info->Color : Core::Color{1.0f, 1.0f, 1.0f, 1.0f};
}

} // namespace Orvex::Game
