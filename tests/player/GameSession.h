// The real program as a player meets it: started on an X server of its own, keys sent with xdotool,
// the screen read back. Every input waits until the game has drawn frames that read it, and every
// check of the picture polls until it holds, so that a slow machine makes a test slower, not red.
//
//   GameSession session(XServerKind::Xvfb);
//   ASSERT_TRUE(session.Ok()) << session.Error();
//   ASSERT_TRUE(session.WaitUntilShown());
//   ASSERT_TRUE(session.Key("F9"));
//   EXPECT_TRUE(session.WaitForShot("opaque", [](const Image& shot) { ... }));
//   EXPECT_EQ(0, session.Quit());
#pragma once

#include "tests/player/XHarness.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The folder with Models/ and Textures/, where the game is started unless a test says otherwise.
const std::string& RepoRoot();
// The game's program.
const std::string& GamePath();

// The size of the mode the game plays in, and of the screen it covers on the normal servers.
constexpr int kGameWidth = 1280;
constexpr int kGameHeight = 768;

// A check of one screenshot: success, or a failure that says what the picture showed.
using ShotCheck = std::function<testing::AssertionResult(const Image&)>;

class GameSession
{
public:
    // Starts a server of that kind, then the game in workDir; its output goes to a log named after the
    // running test in ShotDir().
    explicit GameSession(XServerKind kind, const std::string& workDir = RepoRoot());
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The server, the game's process and the frame watcher are all there.
    bool Ok() const;
    // Whether the X server came up at all (a test may skip when it cannot start that kind).
    bool ServerUp() const { return server->Ok(); }
    std::string Error() const;
    const std::string& Display() const { return server->Display(); }
    ChildProcess& Game() { return *game; }
    std::string Log() const { return ReadText(logPath); }

    // Waits until the game draws (most of the kGameWidth x kGameHeight at the screen's top left, what
    // the monitor shows in game mode, is not black), then for a few frames more.
    testing::AssertionResult WaitUntilShown(double timeoutSeconds = kDeadlineSeconds);

    // Waits until the game has drawn that many frames after the call; the default is what proves that
    // a frame has read every input sent before the call. Fails early when the game has ended.
    testing::AssertionResult WaitFrames(int frames = kFramesAfterInput);

    // Input through xdotool, each followed by WaitFrames(): a picture taken afterwards shows what the
    // input did. Key taps a key; Press and Release are its halves; Hold presses, keeps the key down
    // for the given time (the input itself, e.g. long enough to auto-repeat), then lets go.
    testing::AssertionResult Key(const std::string& key);
    testing::AssertionResult Press(const std::string& key);
    testing::AssertionResult Release(const std::string& key);
    testing::AssertionResult Hold(const std::string& key, int ms);
    // Any xdotool command, without waiting for frames; its exit status.
    int Xdo(const std::vector<std::string>& args);

    // The root window now, also kept as <test>-<step>.ppm in ShotDir().
    Image Shot(const std::string& step);
    // Screenshots until check passes on one (then in *shot when given) or the deadline has passed; on
    // failure the result says what the last picture showed, and *shot holds it.
    testing::AssertionResult WaitForShot(const std::string& step, const ShotCheck& check,
                                         Image* shot = nullptr, double timeoutSeconds = kDeadlineSeconds);

    // The id of the first visible window of exactly that name, waiting for it; "" when none came.
    std::string WaitForWindow(const std::string& name, double timeoutSeconds = kDeadlineSeconds);

    // ESC, then the exit status (-1 when the game did not end within the deadline).
    int Quit(double timeoutSeconds = kDeadlineSeconds);

private:
    testing::AssertionResult Input(const std::vector<std::string>& args);

    std::unique_ptr<XServer> server;
    std::unique_ptr<FrameWatcher> frames;
    std::unique_ptr<ChildProcess> game;
    std::string logPath;
};
