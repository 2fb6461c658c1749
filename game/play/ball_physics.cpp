/*
 * Moves the balls by one sub-step. MoveBallsSubStep gives each slot a turn in BallSubStep, which
 * either keeps a resting ball on the paddle until launch or cuts the sub-step into pieces for
 * MovePiece. A piece moves the ball straight, then tests paddle, second paddle, shield, boss,
 * enemies, walls and bricks in that order, later tests seeing the velocity the earlier ones left.
 * Paddle contacts come back through shared globals, so they are used or copied before the next
 * test. Negative y velocity is upward.
 */
#include "game/play/ball_physics.h"

#include <cmath>

#include "game/level/boss_definition.h"
#include "game/level/enemy_definitions.h"
#include "game/level/game_config.h"
#include "game/level/game_random.h"
#include "game/level/game_sounds.h"
#include "game/level/game_state.h"
#include "game/level/level_start.h"
#include "game/level/paddle.h"
#include "game/play/hit_rules.h"
#include "game/play/paddle_contact.h"
#include "game/play/play_lists.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float RESTING_SPEED = 1e-5f;
constexpr float ENEMY_REACH = 0.024f;
constexpr float SLOW_AXIS = 0.0035f;

struct Vec {
    float x, y;
};

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

Vec Normalise(float x, float y)
{
    const float l = Length(x, y);
    return l > 0.0f ? Vec{ x / l, y / l } : Vec{ x, y };
}

// Mirrors the velocity on a surface with unit normal n, keeping the speed: (0.3, 0.4) on n = (0,
// -1) has d = -0.4 and becomes (0.3, -0.4). Turning n round changes nothing.
void Reflect(GameBall& b, Vec n)
{
    const float d = b.vx * n.x + b.vy * n.y;
    b.vx -= 2.0f * d * n.x;
    b.vy -= 2.0f * d * n.y;
}

// The cell index along one axis; far outside the grid (or not a number) gives -1 or the size,
// so the conversion to int stays defined.
int CellIndex(float v, int size)
{
    // The negated test also catches not-a-number. Values between -1 and 0 pass it and are cut to
    // 0, so a point just outside the left or top edge counts as in the first cell.
    if (!(v > -1.0f)) return -1;
    if (v >= (float)size) return size;
    return (int)v;
}
int CellColumn(float x)
{
    return CellIndex(x * 40.0f, GRID_COLUMNS);
}
int CellRow(float y)
{
    return CellIndex(y * 30.0f, GRID_ROWS);
}

// Steps of two still visit all three variants: kind 1 with a counter starting at 0 gives 0, 2, 1.
// The second remainder keeps a negative sum in 0..2.
int WallVariant(int kind)
{
    const int n = g_HitSoundCounter - 1 + kind;
    g_HitSoundCounter += 2;
    return ((n % 3) + 3) % 3;
}

// The move from p1 with the new velocity after a bounce, never longer than half a cell so the
// next test sees every edge.
Vec MoveAfterBounce(float p1x, float p1y, const GameBall& b, float h)
{
    float dx = h * b.vx, dy = h * b.vy;
    const float scale = std::fmax(std::fabs(dx) / BALL_PIECE_X, std::fabs(dy) / BALL_PIECE_Y);
    // One divisor for both parts keeps the direction: a move of (0.025, 0.01) has scale 2 and
    // becomes (0.0125, 0.005).
    if (scale > 1.0f) {
        dx /= scale;
        dy /= scale;
    }
    return Vec{ p1x + dx, p1y + dy };
}

// Takes the five by five cells around stuckColumn and stuckRow, which MovePiece stored when the
// ball stuck. DestroyBrickOutright pays nothing itself, so the blast is paid once, however many
// bricks go.
void BombGoesOff(GameBall& b)
{
    PlayCue(g_ExplosionSound);
    for (int i = 0; i < 64; ++i) {
        // A spread of (rand()%20-10)/300 around the ball.
        const float dy = (float)(GameRand() % 20 - 10) / 300.0f;
        const float dx = (float)(GameRand() % 20 - 10) / 300.0f;
        SpawnStandardSparks(1, b.x + dx, b.y + dy);
    }
    AwardPoints(50 + 1500 * g_BonusLevel);
    // A bomb going off lets the paddle advance, whatever it destroys.
    g_BrickHitThisFrame = 1;
    for (int c = b.stuckColumn - 2; c <= b.stuckColumn + 2; ++c) {
        for (int r = b.stuckRow - 2; r <= b.stuckRow + 2; ++r) DestroyBrickOutright(c, r);
    }
    RollCapsuleDrop(b.stuckColumn + 2, b.stuckRow + 2, true);
}

// Steps 6 to 13 of a sub-step over a piece of length h. `index` is the ball's slot.
void MovePiece(GameBall& b, float h)
{
    const float x0 = b.x, y0 = b.y;
    const int oldColumn = CellColumn(x0), oldRow = CellRow(y0);
    // stickState 0 is a free ball, 1 a ball that sticks to the next brick or enemy it touches, and
    // 2 or more a countdown while stuck. The countdown starts at 500 and drops once per sub-step;
    // when it reaches 1 the bomb goes off.
    if (b.stickState < 2) {
        b.x = x0 + h * b.vx;
        b.y = y0 + h * b.vy;
    } else {
        b.stickState -= 1;
        if (b.holderEnemy < 0) {
            if (b.stickState == 1) {
                b.stickState = 0;
                BombGoesOff(b);
            }
        } else if (b.holderEnemy < g_EnemyCount) {
            const EnemyInstance& holder = g_Enemies[b.holderEnemy];
            b.x = holder.x + 0.01f;
            b.y = holder.y + 0.01f;
            if (b.stickState == 1) {
                const int enemy = b.holderEnemy;
                b.holderEnemy = -1;
                b.stickState = 0;
                // The position is copied first, because after RemoveEnemy the slot may hold
                // another enemy.
                const float ex = g_Enemies[enemy].x, ey = g_Enemies[enemy].y;
                RemoveEnemy(enemy);
                PlayCue(g_ExplosionSound);
                SpawnStandardSparks(32, ex, ey);
            }
        } else {
            // The holder is gone: the ball is let go where it is.
            b.holderEnemy = -1;
            b.stickState = 0;
        }
    }
    // p1 is where the straight move ends and stays fixed for the brick test; p is the end point
    // that bounces correct.
    const float p1x = b.x, p1y = b.y;
    Vec p{ p1x, p1y };

    // The paddle.
    g_BallTestVX = b.vx;
    g_BallTestVY = b.vy;
    if (BallHitsPaddle(g_Paddle, x0, y0, p.x, p.y) != 0) {
        g_LaserChargeState = -1;
        // Zero velocity makes BallRests true, so the next sub-step sets the ball on the paddle. A
        // g_FrameRateRef of 120 would give a wait of 2400, held at 2000.
        if (g_GluePaddle == 1) {
            b.vx = b.vy = 0.0f;
            const int t = 20 * g_FrameRateRef;
            b.launchTimer = t < 2000 ? t : 2000;
        } else {
            PlayCue(g_PaddleSound);
            const float nx = g_PaddleHitNormalX, ny = g_PaddleHitNormalY;
            if (b.vx * nx + b.vy * ny < 0.0f) {
                const float vy = g_Paddle.vy < 0.0f ? b.vy - g_Paddle.vy : b.vy;
                const float speed = Length(b.vx, vy);
                // The place of contact, not the angle of arrival, sets the new direction. With
                // shownWidth 1 half is 0.05, so a ball 0.025 right of the centre has u = 0.5 and
                // leaves the top along about (0.45, -0.89).
                const float half = g_Paddle.shownWidth * 0.05f;
                const float u = half > 0.0f ? (p.x - g_Paddle.x) / half : 0.0f;
                const Vec d = Normalise(u, ny > 0.0f ? 1.0f : -1.0f);
                b.vx = speed * d.x;
                b.vy = speed * d.y;
                p = MoveAfterBounce(p1x, p1y, b, h);
                g_PaddleHitNormalX = d.x;
                g_PaddleHitNormalY = d.y;
            }
            g_Paddle.vx = g_Paddle.vy = 0.0f;
        }
    } else {
        // The second paddle, met from above.
        if (g_SecondPaddleOn == 1 && b.vy > 0.0f && BallHitsPaddle(g_SecondPaddle, x0, y0, p.x, p.y) == 1) {
            g_SecondPaddleHit = 1;
            PlayCue(g_PaddleSound);
            const Vec n{ g_PaddleHitNormalX, g_PaddleHitNormalY };
            p = Vec{ g_PaddleHitX + 0.01f * n.x, g_PaddleHitY + 0.01f * n.y };
            if (b.vx * n.x + b.vy * n.y < 0.0f) {
                Reflect(b, n);
                p = MoveAfterBounce(p1x, p1y, b, h);
            }
        }
        // The shield.
        if (g_ShieldTimer > 0) {
            bool met = false;
            Vec contact{}, n{};
            for (int edge = 0; edge < 6 && !met; ++edge) {
                if (SegmentCrossesPaddleEdge(g_Shield, edge, x0, y0, p.x, p.y)) {
                    met = true;
                    contact = Vec{ g_PaddleHitX, g_PaddleHitY };
                    n = Vec{ g_PaddleHitNormalX, g_PaddleHitNormalY };
                }
            }
            if (!met && PointInsidePaddle(g_Shield, p.x, p.y)) {
                met = true;
                contact = p;
                n = Vec{ 0.0f, -1.0f };
            }
            if (met) {
                PlayWallSound(b.kind - 1);
                p = Vec{ contact.x + 0.01f * n.x, contact.y + 0.01f * n.y };
                if (b.vx * n.x + b.vy * n.y < 0.0f) Reflect(b, n);
            }
        }
        // The boss's body and satellites.
        if (LevelBossInPlay()) {
            for (int part = 0; part < 3; ++part) {
                const int energy = part == 0 ? g_Boss.NRJ : part == 1 ? g_Boss.NRJSAT1 : g_Boss.NRJSAT2;
                if (energy < 1 || g_Boss.NRJ < 1) continue;
                const float cx = BossPartX(part), cy = BossPartY(part);
                if (!(Length(p.x - cx, p.y - cy) < BossPartRadius(part))) continue;
                PlayCue(g_BossHitSound);
                SpawnStandardSparks(16, b.x, b.y);
                // n points from the ball to the centre, so a positive product means approaching,
                // the reverse of the paddle tests. A ball on its way out does no damage.
                const Vec n = Normalise(cx - p.x, cy - p.y);
                if (b.vx * n.x + b.vy * n.y > 0.0f) {
                    Reflect(b, n);
                    p = MoveAfterBounce(p1x, p1y, b, h);
                    BallDamagesBossPart(b, part);
                }
            }
        }
        // The enemies.
        for (int i = 0; i < g_EnemyCount;) {
            const float ex = g_Enemies[i].x, ey = g_Enemies[i].y;
            if (!(Length(ex - p.x, ey - p.y) < ENEMY_REACH)) {
                ++i;
                continue;
            }
            // An armed or stuck ball takes the enemy as holder instead of damaging it. A running
            // countdown goes on, and of several enemies in reach the last one tested becomes the
            // holder.
            if (b.stickState > 0) {
                if (b.stickState == 1) b.stickState = 500;
                b.holderEnemy = i;
                ++i;
                continue;
            }
            const int killed = BallHitsEnemy(b, i);
            if (!killed) {
                const Vec n = Normalise(ex - p.x, ey - p.y);
                Reflect(b, n);
                // A nearly level path is replaced at the same speed: straight away from the enemy
                // or, if that is level too, at a right angle to it. With s = 0.5 and n = (1, 0)
                // the velocity becomes (0, 0.5).
                if (std::fabs(b.vy) < SLOW_AXIS) {
                    const float s = Length(b.vx, b.vy);
                    if (std::fabs(n.y) >= SLOW_AXIS) {
                        b.vx = -s * n.x, b.vy = -s * n.y;
                    } else {
                        b.vx = -s * n.y, b.vy = s * n.x;
                    }
                }
                ++i;
            } else {
                const float dx = ex - p.x, dy = ey - p.y, l = Length(dx, dy);
                const Vec n = l > 1e-5f ? Vec{ dx / l, dy / l } : Vec{ dx, dy };
                Reflect(b, n);
                if (std::fabs(b.vy) < SLOW_AXIS) {
                    const float s = Length(b.vx, b.vy);
                    if (std::fabs(n.y) >= 1e-5f && std::fabs(n.x) >= 1e-5f) {
                        b.vx = -s * n.x, b.vy = -s * n.y;
                    } else if (std::fabs(n.y) >= 1e-5f) {
                        b.vx = -n.y * s, b.vy = -n.y * s;
                    } else {
                        b.vx = -n.y * s, b.vy = n.x * s;
                    }
                }
                if (std::fabs(b.vx) < SLOW_AXIS) {
                    const float s = Length(b.vx, b.vy);
                    if (std::fabs(n.y) >= SLOW_AXIS && std::fabs(n.x) >= SLOW_AXIS) {
                        b.vx = -s * n.x, b.vy = -s * n.y;
                    } else if (std::fabs(n.y) >= SLOW_AXIS) {
                        b.vx = -n.y * s, b.vy = -n.y * s;
                    } else {
                        b.vx = -n.y * s, b.vy = n.x * s;
                    }
                }
                // The removal moved the last enemy into slot i: it is tested next.
            }
            p = MoveAfterBounce(p1x, p1y, b, h);
        }
    }

    // The walls.
    bool wall = false;
    // The velocity check keeps a ball that is already heading inward from being turned back into
    // the wall.
    if (p.x < 0.01f && b.vx < 0.0f) {
        p.x = 0.01f, b.vx = -b.vx, wall = true;
    } else if (p.x > 0.99f && b.vx > 0.0f) {
        p.x = 0.99f, b.vx = -b.vx, wall = true;
    }
    if (g_Config.collision != 0 && p.y < g_BallTopLine && b.vy < 0.0f) {
        p.y = g_BallTopLine + 0.01f, b.vy = -b.vy, wall = true;
    }
    if (p.y < 0.0f && b.vy < 0.0f) {
        p.y = 0.01f, b.vy = -b.vy, wall = true;
    }
    if (wall) {
        PlayWallSound(WallVariant(b.kind));
        if (g_BallBaseSpeed > 0.0f) {
            // The gain is a fiftieth of the relative gap between base and maximum: 0.4 and 0.8
            // give a factor of 1.02. A corner contact still counts once.
            const float up = 1.0f + ((g_BallMaxSpeed - g_BallBaseSpeed) / g_BallBaseSpeed) / 50.0f;
            b.vx *= up;
            b.vy *= up;
        }
        const float speed = Length(b.vx, b.vy);
        if (speed > g_BallMaxSpeed && speed > 0.0f) {
            b.vx *= g_BallMaxSpeed / speed;
            b.vy *= g_BallMaxSpeed / speed;
        }
    }

    // The brick under p1.
    const int column = CellColumn(p1x), row = CellRow(p1y);
    const BrickCell* cell = GridCell(g_Level.cells, column, row);
    if (cell != nullptr && cell->idAndType != EMPTY_CELL && cell->value > 0) {
        const int value = cell->value;
        if (b.stickState == 1) {
            b.stickState = 500;
            b.holderEnemy = -1;
        }
        // splitsLeft counts up from a negative number to 0, and f starts as 0.5 for odd counts and
        // 2 for even ones. With g_Balls full the count is used up all the same.
        if (value < 500 && b.splitsLeft < 0) {
            float f = ((-b.splitsLeft) % 2 == 1) ? 0.5f : 2.0f;
            if (g_BallCount < MAX_BALLS) {
                // The copy becomes a plain ball, mirrored on the edge crossed; when row and column
                // both changed, the row decides.
                GameBall split = b;
                split.kind = 1, split.damage = 1, split.level = 1, split.steerable = 0;
                split.splitsLeft = 0, split.stickState = 0;
                if (row == oldRow && column != oldColumn) {
                    if (b.vy < SLOW_AXIS) f = 3.0f;
                    split.vx = -b.vx, split.vy = f * b.vy;
                } else if (row != oldRow) {
                    if (b.vx < SLOW_AXIS) f = 3.0f;
                    split.vx = f * b.vx, split.vy = -b.vy;
                }
                g_Balls[g_BallCount++] = split;
            }
            b.splitsLeft += 1;
        }
        if (!(b.kind == 2 && value <= UNBREAKABLE_VALUE)) {
            bool flipped = false;
            // The sign test skips the flip when an earlier bounce has already turned the ball. At
            // most one part flips, the vertical one being tried first.
            if (row != oldRow && (float)(row - oldRow) * b.vy > 0.0f) {
                b.vy = -b.vy, flipped = true;
            } else if (column != oldColumn && (float)(column - oldColumn) * b.vx > 0.0f) {
                b.vx = -b.vx, flipped = true;
            }
            if (flipped) p = Vec{ x0, y0 };
        }
        BallHitsBrick(b, column, row);
        if (b.stickState != 0) {
            b.stuckColumn = column;
            b.stuckRow = row;
        }
    }
    b.x = p.x;
    b.y = p.y;
}

int PiecesFor(const GameBall& b, float h)
{
    // The axis with more half cells decides: velocity (1, 0.5) over h = 0.02 gives 1.6 and 0.6, so
    // 2 pieces.
    const float cells = std::fmax(std::fabs(b.vx) * h / BALL_PIECE_X, std::fabs(b.vy) * h / BALL_PIECE_Y);
    if (!(cells > 1.0f)) return 1;
    if (cells >= (float)BALL_MAX_PIECES) return BALL_MAX_PIECES;
    return (int)std::ceil(cells);
}

} // namespace

float LaunchAngleDegrees()
{
    return g_LaunchWave * 140.0f / 64.0f + 20.0f;
}

bool BallRests(const GameBall& b)
{
    return std::fabs(b.vx) < RESTING_SPEED && std::fabs(b.vy) < RESTING_SPEED;
}

bool BallSubStep(int s, int index, PlayInput& input)
{
    GameBall& b = g_Balls[index];
    const float h = g_SubStepLength;
    const float base = g_BallBaseSpeed;
    // Takes off a tenth per sub-step: with base 0.4, a speed of 1.0 falls to 0.9, 0.81 and 0.729,
    // then stays.
    if (Length(b.vx, b.vy) > 2.0f * base) {
        b.vx *= 0.9f;
        b.vy *= 0.9f;
    }
    if (g_Paddle.advancing == 0 && g_LevelIntroTimer < 0.0f && b.launchTimer > 0) b.launchTimer -= 1;
    // Turns the path by 4 degrees, in the first sub-step only. atan covers half a circle, so a
    // leftward ball gets 180 added: (-0.3, 0.3) gives -45, then 135, then 139.
    if (b.steerable == 1 && input.rightButton != 0 && s == 0) {
        float a;
        if (std::fabs(b.vx) < RESTING_SPEED) {
            a = b.vy <= 0.0f ? -90.0f : 90.0f;
        } else {
            a = std::atan(b.vy / b.vx) * 180.0f / PI;
            if (b.vx <= 0.0f) a += 180.0f;
        }
        a = (a + 4.0f) * PI / 180.0f;
        const float speed = Length(b.vx, b.vy);
        b.vx = speed * std::cos(a);
        b.vy = speed * std::sin(a);
    }
    if (BallRests(b)) {
        b.x = g_Paddle.x;
        b.y = g_Paddle.y + g_Paddle.yOffset - 0.025f;
        if (g_LevelIntroPhase > 3 && (input.leftButton != 0 || b.launchTimer == 0)) {
            // Clearing the click launches one ball per press, since the other resting balls read
            // the same input.
            input.leftButton = 0;
            const float a = LaunchAngleDegrees() * PI / 180.0f;
            b.vx = base * std::cos(a);
            b.vy = -base * std::sin(a);
        }
        g_LaserChargeState = -1;
        g_BallHeld = 1;
    } else {
        if (s == 0 && b.kind == 2) {
            const float size = (float)((b.level - 1) / 3 + 1) * (float)(GameRand() % 100 + 50) / 80.0f;
            SpawnFallingItem(b.x, b.y, size);
        }
        // A fast ball moves in pieces of at most half a cell, each with every test: in one whole
        // step it could pass a brick's corner, or the paddle, between two tests.
        float remaining = h;
        for (int done = 0; remaining > 0.0f && done < BALL_MAX_PIECES;) {
            // The count is worked out anew after each piece, as a bounce can change the speed. At
            // the last allowed piece n is held at 1, so that piece takes all that remains and no
            // time is lost.
            int n = b.stickState >= 2 ? 1 : PiecesFor(b, remaining);
            if (n > BALL_MAX_PIECES - done) n = BALL_MAX_PIECES - done;
            const float piece = n == 1 ? remaining : remaining / (float)n;
            MovePiece(b, piece);
            ++done;
            remaining = n == 1 ? 0.0f : remaining - piece;
            if (b.stickState >= 2) break;
        }
    }
    const float line = g_SecondPaddleOn == 1 ? g_SecondPaddle.y : g_Paddle.y + g_Paddle.yOffset;
    const float limit = line + 0.6f < 4.1f ? line + 0.6f : 4.1f;
    if (b.y > limit) {
        // After this b names whatever the slot now holds, so it must not be used again.
        RemoveBall(index);
        return true;
    }
    return false;
}

void MoveBallsSubStep(int s, PlayInput& input)
{
    // g_BallCount is read again on each turn, so a ball split off during the pass also moves in
    // this sub-step.
    for (int i = 0; i < g_BallCount;) {
        // A lost ball is replaced by the last one, which takes its turn in the same slot.
        if (!BallSubStep(s, i, input)) ++i;
    }
}
