// The one running game: the player's held keys, the world's object lists, the current sheep,
// labyrinth and wolf, and the per-frame update, drawing and key handling that act on them.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

class DynamicEnemy;
class DynamicObject;
class DynamicSheep;
class GameObject;
class Light;
class StaticLabyrinth;
class Vector4;

// The state the game-state check reads. 1 while level 1 is played: with its grass gone the check
// loads level 2. 2 once the game is won, tested in every frame before any grass. Level 2 is played
// under a third value, which the check treats as neither, until its grass is gone too.
constexpr int kLevelOnePlayed = 1;
constexpr int kGameWon = 2;
constexpr int kLevelTwoPlayed = 3;
extern int g_level;

// A mine drop is asked for in every frame the mine key is held and stays asked for until one is dropped.
extern bool g_dropMine;
// The wolf's next turn at a wall: 1 turns right (+90 degrees), 0 left. Drawn anew in every frame it walks.
extern int g_wolfTurnDir;

// The longest step one update pass may take; why this length: next to Game::UpdateFrame.
constexpr double kMaxUpdateStep = 1.0 / 30.0;
// The most game time one frame may cover; a longer frame plays as one this long (see Game::UpdateFrame).
constexpr double kMaxFrameTime = 6 * kMaxUpdateStep;

class Game
{
public:
    // Sets the clear colour and the global ambient light, makes the Game's own light and loads level 1.
    Game();
    // Frees the current sheep, then the labyrinth, then the Game's own light; empties the light list
    // and both object lists; then frees every other world object the Game ever made.
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void LoadLevel1();
    // Lost, won, then the change to level 2 once no grass is left; runs at the end of every update.
    void CheckGameState();

    // The update for a frame of dt seconds, as the display callback runs it: dt cut to kMaxFrameTime,
    // then one pass, or, where that is longer than kMaxUpdateStep, that many equal passes as it takes
    // for none to be longer. The keys of tapsToLetGo are let go after the first pass.
    void UpdateFrame(double dt);
    // One update pass of dt seconds; ends by asking GLUT for the next frame.
    void Update(double dt);
    void UpdateMovement(double dt);
    void DropMine();
    void ResetAfterCatch();
    // Every moving object is offered every moving object (itself included), then every fixed one.
    void DetectCollisions();

    // The world with last frame's camera, then this frame's camera, view box, lights and the overlay.
    void Draw();
    void SetupCamera();
    void ApplyLights();

    // Character keys as GLUT reports them; only the exact lower-case letters count. ESC ends the program.
    void KeyDown(unsigned char key);
    // Lets go the held key of a character key-up; only the exact lower-case letters count.
    void KeyUp(unsigned char key);
    // GLUT special-key codes: F2, F3, F4, F8 and F9 switch a setting at once.
    void SpecialKeyDown(int key);

    bool walkKeyHeld = false;
    bool mineKeyHeld = false;
    bool mapViewKeyHeld = false;
    bool showFps = false;
    // Key-ups of taps that began and ended between two frames: the key acts for one pass all the same.
    std::vector<unsigned char> tapsToLetGo;
    // Made with the Game and never listed, applied or drawn.
    std::unique_ptr<Light> defaultLight;
    // Not owning. The sheep, then the wolf.
    std::deque<DynamicObject*> dynamicObjects;
    // Not owning. Mines in front, the most recently dropped first; the labyrinth at the back.
    std::deque<GameObject*> staticObjects;
    // The current level's objects; they stay set when the lists are emptied after a loss or a win.
    DynamicSheep* sheep = nullptr;
    StaticLabyrinth* labyrinth = nullptr;
    DynamicEnemy* wolf = nullptr;

private:
    // Replaces the lights, the labyrinth, the sheep and the wolf by a new level's.
    void LoadLevel(const char* labyrinthFile, const Vector4& wolfStart);
    void EndGame(const char* message);
    // Hands a new world object to ownedObjects and returns it.
    template <class T> T* Own(T* object)
    {
        Adopt(object);
        return object;
    }
    void Adopt(GameObject* object);
    void FreeOwned(GameObject* object);

    // Every world object this Game has made: the lists above only observe, and a replaced level, a
    // mine taken out of the world or the wolf would otherwise have no owner. Freed with the Game.
    std::vector<std::unique_ptr<GameObject>> ownedObjects;
};

// Multi-line text on a translucent black box, in window pixels from the lower left; (x, y) is the start
// of the first line's baseline. An empty text draws nothing.
void DrawTextBox(std::string text, int x, int y);

// The program entry's globals (main.cpp): the one Game, and 1 / the last frame's time step.
extern Game* g_game;
extern double g_fps;

// value in fixed-point notation with precision digits after the point: ToString(2, 59.941) is "59.94".
std::string ToString(int precision, double value);
