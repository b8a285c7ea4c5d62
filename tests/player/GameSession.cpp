/*
 * Runs the real game on an X server of its own and drives it as a player would. The constructor
 * starts the server, then a frame watcher on it, then the game, and Ok() holds only when all three
 * came up. Input goes through xdotool, and each key step then waits for newly drawn frames, so the
 * next screenshot shows its effect. The waits poll screenshots or frame counts until a check
 * passes, the deadline passes or the game ends; a failure after the game has ended carries its
 * status and log.
 */
#include "tests/player/GameSession.h"

namespace
{
const Rgb kBlack = {0, 0, 0};

std::string Ended(ChildProcess& game, const std::string& log)
{
    // Called only once the game is seen to have stopped, so a wait of zero is enough to read its
    // status.
    return "the game ended with status " + std::to_string(game.Wait(0.0)) + "\n" + log;
}
} // namespace

const std::string& RepoRoot()
{
    static const std::string path = REPO_ROOT;
    return path;
}

const std::string& GamePath()
{
    static const std::string path = SHEEPMAZE_PATH;
    return path;
}

GameSession::GameSession(XServerKind kind, const std::string& workDir)
    : server(new XServer(kind))
    , logPath(ShotDir() + "/" + TestFileName() + ".log")
{
    if (!server->Ok())
        return;
    frames.reset(new FrameWatcher(server->Display()));
    // No game for a server whose pictures cannot be counted: the session is not Ok() anyway.
    if (frames->Ok())
        game.reset(new ChildProcess({GamePath()}, workDir, server->Display(), logPath));
}

GameSession::~GameSession() = default;

bool GameSession::Ok() const
{
    // frames and game stay null when an earlier step failed, so each is tested before it is used.
    return server->Ok() && frames && frames->Ok() && game;
}

std::string GameSession::Error() const
{
    if (!server->Ok())
        return server->Error();
    if (!frames->Ok())
        return frames->Error();
    return "";
}

testing::AssertionResult GameSession::WaitUntilShown(double timeoutSeconds)
{
    testing::AssertionResult shown = WaitForShot(
        "shown",
        [](const Image& shot)
        {
            if (shot.Empty())
                return testing::AssertionFailure() << "no screenshot";
            // With a 100x100 area, 5000 black pixels still fail and 4999 pass: the game counts as
            // shown once under half the area is pure black.
            const int black = shot.CountNear(0, 0, kGameWidth, kGameHeight, kBlack, 0);
            if (black < kGameWidth * kGameHeight / 2)
                return testing::AssertionSuccess();
            return testing::AssertionFailure()
                   << black << " black pixels in the top-left " << kGameWidth << "x" << kGameHeight;
        },
        nullptr, timeoutSeconds);
    if (!shown)
        return shown;
    return WaitFrames();
}

testing::AssertionResult GameSession::WaitFrames(int count)
{
    // Counting restarts here, so only frames drawn after this call count towards count.
    frames->Restart();
    testing::AssertionResult drawn = WaitUntil(
        [&]
        {
            // Each try waits at most 0.2 s, so WaitUntil can check between tries whether the game
            // has ended and stop early.
            if (frames->WaitFor(count, 0.2))
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << frames->Count() << " of " << count << " frames drawn";
        },
        kDeadlineSeconds, [&] { return !game->Running(); });
    if (!drawn && !game->Running())
        return drawn << "; " << Ended(*game, Log());
    return drawn;
}

int GameSession::Xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, Display());
}

testing::AssertionResult GameSession::Input(const std::vector<std::string>& args)
{
    const int status = Xdo(args);
    // Every caller passes exactly two arguments, the xdotool command and the key.
    if (status != 0)
        return testing::AssertionFailure()
               << "xdotool " << args[0] << " " << args[1] << " ended with " << status;
    return WaitFrames();
}

testing::AssertionResult GameSession::Key(const std::string& key)
{
    return Input({"key", key});
}

testing::AssertionResult GameSession::Press(const std::string& key)
{
    return Input({"keydown", key});
}

testing::AssertionResult GameSession::Release(const std::string& key)
{
    return Input({"keyup", key});
}

testing::AssertionResult GameSession::Hold(const std::string& key, int ms)
{
    // Pressing does not wait for frames; the key stays down for ms, and Release then waits for the
    // frames that follow.
    Xdo({"keydown", key});
    Pause(ms);
    return Release(key);
}

Image GameSession::Shot(const std::string& step)
{
    return Screenshot(Display(), ShotDir() + "/" + TestFileName() + "-" + step + ".ppm");
}

testing::AssertionResult GameSession::WaitForShot(const std::string& step, const ShotCheck& check,
                                                  Image* shot, double timeoutSeconds)
{
    Image last;
    testing::AssertionResult result = WaitUntil(
        [&]
        {
            last = Shot(step);
            return check(last);
        },
        timeoutSeconds, [&] { return !game->Running(); });
    if (shot)
        *shot = last;
    if (!result && !game->Running())
        result << "; " << Ended(*game, Log());
    if (!result)
        return result << "\n(the last picture: " << ShotDir() << "/" << TestFileName() << "-" << step
                      << ".ppm)";
    return result;
}

std::string GameSession::WaitForWindow(const std::string& name, double timeoutSeconds)
{
    std::string window;
    RunCommand({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + name + "$"}, Display(),
               &window, timeoutSeconds);
    // The search can list several windows, one per line; only the first id is returned.
    const std::size_t end = window.find('\n');
    return end == std::string::npos ? window : window.substr(0, end);
}

int GameSession::Quit(double timeoutSeconds)
{
    Xdo({"key", "Escape"});
    return game->Wait(timeoutSeconds);
}
