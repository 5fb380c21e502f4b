// The application host against the real reducer over fake ports, with a
// stand-in for the screens that counts what it draws.

#include <gtest/gtest.h>

#include "Support/FakePorts.hpp"
#include "Support/ManualExecutor.hpp"
#include "TarvApp/Runtime/AppHost.hpp"
#include "TarvApp/Runtime/AppRuntime.hpp"
#include "TarvApp/Runtime/BusyRule.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::app {
namespace {

using features::AppAction;
using features::AppState;
using terminal::InputEvent;

// The frame the test hosts draw: serial is the number of the draw that made it, so a routed mouse
// event can record which frame it was matched against.
struct TestFrame {
    terminal::Grid grid;
    std::optional<terminal::Point> cursor;
    features::Viewports viewports;
    int serial = 0;
};

class AppHostTest : public ::testing::Test {
protected:
    // Builds a host over the real reducer whose screens count draws and record, for each routed
    // event, the serial of the frame it read; the optional notice is handed to the host for launch
    // to show.
    AppHost<TestFrame> makeHost(std::optional<core::Text> notice = std::nullopt) {
        AppHost<TestFrame>::Screens screens;
        // The count is bumped first, so the first frame has serial 1; it carries drawnViewports,
        // which a test changes to make the drawn viewports differ from the state's.
        screens.draw = [this](const AppState&, terminal::Size size, std::int64_t) {
            ++draws;
            return TestFrame{terminal::Grid(size), std::nullopt, drawnViewports, draws};
        };
        // Like the input router: only the mouse reads the frame.
        screens.route = [this](const InputEvent& event, const AppState&, terminal::Size,
                               const std::function<const TestFrame&()>& frame) {
            // Calling frame() is what makes the host supply a frame, reused or freshly drawn; keys
            // never call it and record 0.
            routedAgainst.push_back(event.is<InputEvent::Mouse>() ? frame().serial : 0);
            return std::vector<AppAction>{};
        };
        // The executor is shared with the fixture so tests can count, inspect and run the jobs the
        // reducer queues.
        return AppHost<TestFrame>(AppState(core::Language::en), features::AppReducer(fakes.dependencies()), executor,
                                  std::move(screens), std::move(notice));
    }

    tarv::testing::FakePorts fakes;
    std::shared_ptr<tarv::testing::ManualExecutor> executor = std::make_shared<tarv::testing::ManualExecutor>();
    features::Viewports drawnViewports;
    int draws = 0;
    std::vector<int> routedAgainst;
};

TEST_F(AppHostTest, LaunchThenTheStartupNoticeAsAnErrorToast) {
    auto host = makeHost(core::Text::keymapNotice(2));
    host.launch("/start");
    ASSERT_TRUE(host.state().toast);
    EXPECT_TRUE(host.state().toast->isError);
    EXPECT_EQ(host.state().toast->text, core::Text::keymapNotice(2));
    EXPECT_GT(executor->jobCount(), 0u);
}

// Trace of {1,1,0,2,3,3,4}: the first wheel draws frame 1 and the second reuses it; the key
// records 0 and drops it, so the next wheel draws 2; the press draws 3 afresh, which the following
// wheel reuses; after forgetRoutingFrame the last wheel draws 4, four draws in all.
TEST_F(AppHostTest, WheelEventsReuseTheLastRoutingFrameOtherMouseEventsDrawAfreshKeysDrawNothing) {
    auto host = makeHost();
    const InputEvent wheel = InputEvent::mouse(
        terminal::MouseEvent{terminal::MouseEvent::Kind::scroll(terminal::MouseEvent::Direction::down), {3, 3}, {}});
    const InputEvent press = InputEvent::mouse(terminal::MouseEvent{
        terminal::MouseEvent::Kind::press(terminal::MouseEvent::Button::left), {3, 3}, {}});
    const InputEvent key = InputEvent::key(terminal::KeyEvent::character("x"));
    host.route(wheel, {80, 24}, 0);  // nothing to reuse yet
    host.route(wheel, {80, 24}, 0);
    host.route(key, {80, 24}, 0);    // draws nothing, forgets the frame
    host.route(wheel, {80, 24}, 0);
    host.route(press, {80, 24}, 0);
    host.route(wheel, {80, 24}, 0);
    host.forgetRoutingFrame();
    host.route(wheel, {80, 24}, 0);
    EXPECT_EQ(routedAgainst, (std::vector<int>{1, 1, 0, 2, 3, 3, 4}));
    EXPECT_EQ(draws, 4);
}

// The program's own screens: a key acts without any frame being drawn (the
// terminal's size alone tells whether the too-small notice hides the
// screen); a click needs the hit regions of one.
TEST_F(AppHostTest, TheProgramsScreensRouteAKeyWithoutDrawing) {
    // Past onboarding and launch with a workspace open, so keys reach the workspace.
    AppState state(core::Language::en);
    state.onboarding.step = features::OnboardingState::Step::done();
    state.launchHandled = true;
    state.workspace.emplace("/r", "r", std::nullopt);
    const RuntimeOptions options;
    AppHost<ui::RenderedFrame>::Screens screens = AppRuntime::screens(options);
    // Wraps the program's own draw to count calls while keeping its output, whose hit regions the
    // click below needs.
    screens.draw = [this, draw = screens.draw](const AppState& s, terminal::Size size, std::int64_t tick) {
        ++draws;
        return draw(s, size, tick);
    };
    AppHost<ui::RenderedFrame> host(std::move(state), features::AppReducer(fakes.dependencies()), executor,
                                    std::move(screens));
    // Behind the too-small notice the key does nothing, still without a frame.
    host.route(InputEvent::key(terminal::KeyEvent::character("2")), {40, 10}, 0);
    EXPECT_EQ(host.state().workspace->tab, features::WorkspaceTab::changes);
    host.route(InputEvent::key(terminal::KeyEvent::character("2")), {120, 40}, 0);
    EXPECT_EQ(host.state().workspace->tab, features::WorkspaceTab::history);
    EXPECT_EQ(draws, 0);
    host.route(InputEvent::mouse(terminal::MouseEvent{
                   terminal::MouseEvent::Kind::press(terminal::MouseEvent::Button::left), {10, 10}, {}}),
               {120, 40}, 0);
    // The click alone needed hit regions, so exactly one frame was drawn.
    EXPECT_EQ(draws, 1);
}

// A failure comes while the user types the summary: keys typed before a
// person could have seen it (before a frame showing it was written, and
// for half a second after each key read since) go on into the summary;
// once its timer fires, the dialog takes them. Frames written meanwhile
// start no timer of their own.
TEST_F(AppHostTest, ADialogTakesKeysOnlyOnceAPersonCouldHaveSeenIt) {
    AppState state(core::Language::en);
    state.onboarding.step = features::OnboardingState::Step::done();
    state.launchHandled = true;
    state.workspace.emplace("/r", "r", std::nullopt);
    // With focus on the summary, typed characters go into the summary text unless a dialog takes
    // them.
    state.workspace->focus = features::WorkspaceFocus::summary;
    AppHost<ui::RenderedFrame> host(std::move(state), features::AppReducer(fakes.dependencies()), executor,
                                    AppRuntime::screens(RuntimeOptions()));
    const auto type = [&](const char* key) {
        host.route(InputEvent::key(terminal::KeyEvent::character(key)), {120, 40}, 0);
    };
    // Indices of the queued jobs whose delay is DialogTurn::seenAfter, the timers after which the
    // dialog may take keys.
    const auto timers = [&] {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < executor->jobCount(); ++i) {
            if (executor->job(i).delay == features::DialogTurn::seenAfter) found.push_back(i);
        }
        return found;
    };
    host.store().send(features::WorkspaceAction::MergeFailed{"merge refused"});
    ASSERT_TRUE(host.state().overlay);
    // No frame showing the dialog has been written yet, so w goes into the summary.
    type("w");
    EXPECT_TRUE(timers().empty()) << "not drawn yet";

    host.draw({120, 40}, 0);
    host.frameWritten();
    ASSERT_EQ(timers().size(), 1u);
    host.draw({120, 40}, 0);
    host.frameWritten();
    EXPECT_EQ(timers().size(), 1u) << "a later frame counts nothing again";
    // Typed before any timer fired, q still goes into the summary, making it wq, and starts a
    // second timer.
    type("q");
    EXPECT_EQ(host.state().workspace->summary.text(), "wq");
    ASSERT_TRUE(host.state().overlay) << "q went to the summary, not to the dialog";
    ASSERT_EQ(timers().size(), 2u) << "a key read meanwhile counts the time again";

    // Running the newest timer, then whatever it queued, marks the dialog as seen.
    executor->runJob(timers().back());
    executor->drain();
    type("q");
    EXPECT_FALSE(host.state().overlay) << "seen: q closes it";
    EXPECT_EQ(host.state().workspace->summary.text(), "wq");
}

TEST_F(AppHostTest, ViewportsAreSentOnlyWhenTheDrawnOnesDiffer) {
    auto host = makeHost();
    int changes = 0;
    host.attach([&] { ++changes; });
    host.draw({80, 24}, 0);
    host.frameWritten();
    // The default drawn viewports match the state's, so nothing is sent.
    EXPECT_EQ(changes, 0);
    drawnViewports.fileList = 33;
    host.draw({80, 24}, 0);
    host.frameWritten();
    // The differing fileList is sent once, and the state takes the drawn value 33.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.state().viewports.fileList, 33);
    host.draw({80, 24}, 0);
    host.frameWritten();
    EXPECT_EQ(changes, 1);
    // After detach the callback is no longer called, so a further difference leaves the count at
    // 1.
    host.detach();
    drawnViewports.fileList = 7;
    host.draw({80, 24}, 0);
    host.frameWritten();
    EXPECT_EQ(changes, 1);
}

// Busy while onboarding checks, while launch is not yet handled, while a clone runs and while a
// sync pulls; idle forms, the welcome screen and a plain workspace are not busy.
TEST(BusyRule, SpinnerRunsForChecksLaunchSyncAndClone) {
    using Step = features::OnboardingState::Step;
    struct Case {
        std::string name;
        std::function<void(AppState&)> setUp;
        bool busy;
    };
    // Onboarding done with launchHandled still false is the launching phase.
    const auto done = [](AppState& s) { s.onboarding.step = Step::done(); };
    const auto welcome = [done](AppState& s) {
        done(s);
        s.launchHandled = true;
    };
    // running says whether the clone is under way, so an open but idle clone dialog can be told
    // from one cloning.
    const auto cloning = [](AppState& s, bool running) {
        features::ClonePromptState clone("/tmp");
        clone.isCloning = running;
        s.overlay = features::Overlay{std::move(clone)};
    };
    const auto workspace = [welcome](AppState& s) {
        welcome(s);
        s.workspace.emplace("/r", "r", std::nullopt);
    };
    const Case cases[] = {
        {"onboarding checking", [](AppState& s) { s.onboarding.step = Step::checking(); }, true},
        {"onboarding identity form", [](AppState& s) { s.onboarding.step = Step::identity(); }, false},
        {"launching", done, true},
        {"welcome", welcome, false},
        {"welcome while cloning", [&](AppState& s) { welcome(s); cloning(s, true); }, true},
        {"welcome with the clone dialog idle", [&](AppState& s) { welcome(s); cloning(s, false); }, false},
        {"workspace", workspace, false},
        {"workspace pulling",
         [&](AppState& s) {
             workspace(s);
             s.workspace->sync.activity = features::SyncState::Activity::pulling;
         },
         true},
        {"workspace while cloning", [&](AppState& s) { workspace(s); cloning(s, true); }, true},
    };
    for (const Case& c : cases) {
        AppState state;
        c.setUp(state);
        EXPECT_EQ(BusyRule::isBusy(state), c.busy) << c.name;
    }
}

TEST(AppRuntime, JobsDescribeFailuresInTheInterfaceLanguage) {
    // Nothing is started: the runtime is only made, as the command line
    // makes it before it runs.
    const auto empty = std::make_exception_ptr(core::GitError::commandFailed("git status", 1, ""));
    for (const auto& [language, expected] : {std::pair{core::Language::en, "git ended with an error"},
                                             std::pair{core::Language::es, "git terminó con error"}}) {
        RuntimeOptions options;
        options.language = language;
        AppRuntime runtime(testing::makeFakeDependencies(), options, nullptr, {});
        EXPECT_EQ(features::ErrorText::describe(empty), expected);
    }
}

}  // namespace
}  // namespace tarv::app
