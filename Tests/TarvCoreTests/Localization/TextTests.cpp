/*
 * Checks the Text value type: each case has a fixed index, renders non-empty English and Spanish,
 * and composes its payload into exact sentences. payloadSamples gives one value per payload case,
 * and the Plain enumerators give the rest. Together they must add up to Text::caseCount, with the
 * payload cases numbered first. renderedSamples pairs values with their exact texts across payload
 * shapes, plurals and optional branches. Further tests cover the commands a failure names,
 * equality by case and payload, copying and moving, plural, operation names, and withNamesShown,
 * which passes each payload text through a caller's function.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Support/SpanishRegister.hpp"
#include "TarvCoreTests/Localization/ExpectedPlainTexts.hpp"
#include "TarvCore/Localization/Text.hpp"

namespace tarv::core {
namespace {

using expected_texts::expectedPlainTexts;

// One value of every case with a payload, in declaration order.
std::vector<Text> payloadSamples() {
    // The order must follow the case declarations. The first test checks that element i reports
    // caseIndex i, so a case inserted without a sample in the same place shifts every later index
    // and fails.
    return {
        Text::doctorTitle("1.0.0"),
        Text::doctorGit("/usr/bin/git", "2.39.5"),
        Text::doctorIdentity("Ada", "ada@example.com"),
        Text::doctorHelper("store"),
        Text::doctorSSHKeys(2),
        Text::doctorTerminal("xterm-256color"),
        Text::probeDeviceAttributes("?62;22c"),
        Text::probeModeSupported("mode 2004"),
        Text::probeModeUnsupported("mode 2004"),
        Text::probeModeNoAnswer("mode 2004"),
        Text::probeTrueColor(true),
        Text::probeClick("SGR", 10, 4),
        Text::scrollProbePrompt(10),
        Text::scrollProbeTotals(12, 3),
        Text::scrollProbeGesture(1, 5, 320, 40, "down"),
        Text::commitButton(2, "main"),
        Text::amendButton("main"),
        Text::toastAmended("Fix typo"),
        Text::raw("x"),
        Text::keyHelp(KeyHelpItem::switchPane),
        Text::mergeIntoTitle("main"),
        Text::mergePickerButton("main"),
        Text::toastMerged("feature"),
        Text::mergeConflictsBody(2),
        Text::operationBanner(RepositoryOperation::merge, 1),
        Text::operationConflictsTitle(RepositoryOperation::rebase),
        Text::operationConflictsBody(RepositoryOperation::revert, 1),
        Text::continueOperationLabel(RepositoryOperation::cherryPick),
        Text::toastReset(ResetMode::soft, "abc1234"),
        Text::toastRebased("main"),
        Text::rebaseOntoTitle("feature"),
        Text::rebasePickerButton("feature"),
        Text::newBranchFromCommit("abc1234"),
        Text::completeMerge("main"),
        Text::conflictTitle(1, 3),
        Text::conflictCurrentLabel("HEAD"),
        Text::conflictIncomingLabel("feature"),
        Text::newWorktreeWillBe("/tmp/wt"),
        Text::toastWorktreeCreated("/tmp/wt"),
        Text::toastWorktreeRemoved("/tmp/wt"),
        Text::toastRepositoriesMissing({"/a"}),
        Text::newTagTitle("abc1234"),
        Text::toastTagCreated("v1"),
        Text::toastTagDeleted("v1"),
        Text::credentialsUsername("github.com"),
        Text::credentialsPassword("github.com"),
        Text::credentialsPassphrase("id_ed25519"),
        Text::credentialsConfirm("github.com"),
        Text::hint(HintItem::panel),
        Text::terminalTooSmall(80, 24),
        Text::branchStatus("main", 1),
        Text::coAuthorsLine({"Ada <ada@example.com>"}),
        Text::command(AppCommand::quit),
        Text::remoteFailure(RemoteFailure::noRemote()),
        Text::failureFix(FailureFix::Retry{}),
        Text::toastRemoteChanged("https://example.com/o/r.git"),
        Text::tabChanges(3),
        Text::changedFiles(3),
        Text::filesChangedCount(3),
        Text::signInInstructions("https://github.com/login/device"),
        Text::signedInAs("ada"),
        Text::toastSignedIn("ada"),
        Text::toastPullRequestCheckedOut("pr-1"),
        Text::hostingNetwork("timeout"),
        Text::hostingForbidden(""),
        Text::publishForbidden(""),
        Text::hostingHTTP(500, "boom"),
        Text::renameBranchTitle("main"),
        Text::deleteBranchTitle("main"),
        Text::deleteBranchBody("topic"),
        Text::deleteBranchForceBody("topic"),
        Text::toastBranchRenamed("topic"),
        Text::toastBranchDeleted("topic"),
        Text::newBranchWillBe("topic"),
        Text::discardBody(1),
        Text::toastCommitted("Fix typo"),
        Text::toastPublished("topic"),
        Text::toastBranchSwitched("topic"),
        Text::toastBranchCreated("topic"),
        Text::onboardingGitTooOld("2.20.0", "2.30.0"),
        Text::notARepository("/tmp"),
        Text::keymapNotice(2),
        Text::keymapMalformed("/c/keymap.json"),
        Text::keymapProblem(KeymapProblem::UnknownCommand{"Commit"}),
        Text::keymapFile("/c/keymap.json", true),
        Text::galleryHint(1, 9, "Changes"),
        Text::toastPublishedRepository("ada/tool"),
        Text::toastIgnored("build/"),
        Text::toastIgnoredUntracked("build/"),
        Text::syncFetch("origin"),
        Text::syncPull("origin"),
        Text::syncPush("origin"),
        Text::syncPublishBranchHint("origin"),
        Text::syncLastFetched(RelativeTime::justNow()),
        Text::syncCommitsToPull(2),
        Text::syncCommitsToPush(2),
        Text::relative(RelativeTime::yesterday()),
        Text::credentialsSshTitle("github.com"),
        Text::credentialsSshAsks("github.com"),
        Text::remoteChangeBody("https://github.com/o/r.git", "https://example.org/o/r.git", "example.org"),
        Text::unsettledCommit({{12, "git gc --auto"}}, "", true),
        Text::clearedCommitRecord(".git/tarv-commit-index-0123456789abcdef-record"),
        Text::operationStillWorking(RepositoryOperation::rebase, {{12, "git rebase main"}}),
        Text::writeTurnWaiting({{12, "tarv", true}}, {WriteKind::commit}),
        Text::writesGivenUp({WriteKind::commit}, std::nullopt),
        Text::branchMovedNotDeleted("topic"),
        Text::gitFolderWithoutWorkingTree("/srv/r.git"),
        Text::doctorGitFailing("/usr/bin/git", "fatal: bad config line 1 in file /home/ada/.gitconfig"),
        Text::filterHidesChanges(2, "zzz"),
        Text::filterClearHint("/"),
        Text::credentialsSshHostKeyAsks("github.com"),
        Text::credentialsSshKeyPassphrase("/home/ada/.ssh/id_ed25519"),
        Text::secretNotStored("security: denied"),
        Text::repositoryListNotSaved(RegistryFailure{RegistryFailure::Reason::lockHeld, 4242, "/s/l"}, false),
        Text::repositoryListKeptAside("/s/repositories.json.unreadable-1700000000"),
        Text::asideCopyOf("src/a.txt"),
        Text::asideCopyKept("src/a.txt"),
    };
}

// Builds one value of every case and checks the numbering and both renderings together. A case
// added without text in either language fails here.
TEST(Text, EveryCaseHasItsPositionAndRendersInBothLanguages) {
    // With N payload samples, the loop below appends Plain enumerators 0, 1, 2, … after them.
    // Plain 0 therefore lands at position N and must report caseIndex N.
    std::vector<Text> all = payloadSamples();
    // Stops early if a payload case has no sample, since every later index comparison would be off
    // by one.
    ASSERT_EQ(all.size(), Text::payloadCaseCount);
    for (std::size_t i = 0; i < Text::caseCount - Text::payloadCaseCount; ++i) {
        all.emplace_back(static_cast<Text::Plain>(i));
    }
    ASSERT_EQ(all.size(), Text::caseCount);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Traces the position, so a failing row can be matched to the case at that index.
        SCOPED_TRACE(i);
        // Case indices are dense and start at zero: a case's position in this list equals its
        // caseIndex.
        EXPECT_EQ(all[i].caseIndex(), i);
        // An empty rendering in either language fails here, for every case, plain or with a
        // payload.
        EXPECT_FALSE(all[i].english().empty());
        EXPECT_FALSE(all[i].spanish().empty());
        // render(Language) must pick the same text as the per-language accessors: en gives
        // english() and es gives spanish().
        EXPECT_EQ(all[i].render(Language::en), all[i].english());
        EXPECT_EQ(all[i].render(Language::es), all[i].spanish());
    }
}

// Every Spanish text speaks to the user as "tú" ("vuelve a intentarlo").
TEST(Text, SpanishTextsUseTheInformalRegister) {
    // Builds the same full list as the previous test, so that every case, plain or with a payload,
    // is checked.
    std::vector<Text> all = payloadSamples();
    for (std::size_t i = 0; i < Text::caseCount - Text::payloadCaseCount; ++i) {
        all.emplace_back(static_cast<Text::Plain>(i));
    }
    for (const Text& text : all) {
        // formalWordIn is expected to return an empty string for each text. The Spanish text is
        // streamed on failure to show which one broke the rule.
        EXPECT_EQ(testing::formalWordIn(text.spanish()), "") << text.spanish();
    }
}

// The payload-free cases are compared with the literal texts in the shared table, not just checked
// for being non-empty.
TEST(Text, PayloadFreeCasesRenderTheirLiterals) {
    // The plain table has one row per Plain enumerator, in enumerator order.
    ASSERT_EQ(expectedPlainTexts.size(), Text::caseCount - Text::payloadCaseCount);
    for (std::size_t i = 0; i < expectedPlainTexts.size(); ++i) {
        const auto& row = expectedPlainTexts[i];
        SCOPED_TRACE(row.english);
        // Constructs the value directly from the enumerator, the same way the first test appends
        // plain cases.
        Text text(row.plain);
        // Row i must hold enumerator i, which keeps the table aligned with the enum.
        EXPECT_EQ(static_cast<std::size_t>(row.plain), i);
        // caseIndex is checked against the row's own number rather than i. In the overall
        // numbering, plain cases come after the payload cases, so the two values differ.
        EXPECT_EQ(text.caseIndex(), row.caseIndex);
        EXPECT_EQ(text.english(), row.english);
        EXPECT_EQ(text.spanish(), row.spanish);
    }
}

TEST(Text, FactoriesOfPayloadFreeCasesBuildThatCase) {
    // The named factory for a plain case builds the same value as constructing from its Plain
    // enumerator.
    EXPECT_EQ(Text::doctorGitMissing(), Text(Text::Plain::doctorGitMissing));
    // Pins this case's overall index, so moving cases around in the declaration changes the number
    // and fails here.
    EXPECT_EQ(Text::syncNeverFetched().caseIndex(), 323u);
    // OK has its own Spanish word instead of a copy of the English.
    EXPECT_EQ(Text::ok().english(), "OK");
    EXPECT_EQ(Text::ok().spanish(), "Aceptar");
}

// Literals are compared byte for byte. The run of blanks that aligns the doctor columns, escaped
// JSON quotes, curly and angle quotes, the ellipsis and accented letters must all survive.
TEST(Text, LiteralsKeepBlankRunsQuotesAndTypography) {
    // The blanks after "git" line the value up with the other doctor lines, matching the doctorGit
    // sample's column.
    EXPECT_EQ(Text::doctorGitMissing().english(),
              "git          not found (install it: sudo apt install git)");
    EXPECT_EQ(Text::doctorHelperMissing().spanish(),
              "credenciales sin credential.helper (Tarv puede configurar la caché de credenciales de git)");
    // The keymap usage embeds a JSON example; its quotes are escaped in the C++ literal but plain
    // in the rendered text.
    EXPECT_EQ(Text::keymapUsage().english(),
              "Format: {\"version\": 1, \"bindings\": {\"commandPalette\": [\"ctrl+k\"], \"push\": [\"P\"], "
              "\"quit\": []}}  ·  keys: ctrl+x, alt+x, shift+x, f1…f12, enter, home, end, pageup, pagedown");
    // The English text uses curly double quotes around the example, and the Spanish text uses
    // angle quotes around the same example.
    EXPECT_EQ(Text::coAuthorInvalid().english(), "Type “Name <ada@example.com>”");
    EXPECT_EQ(Text::coAuthorInvalid().spanish(), "Escribe «Nombre <ada@example.com>»");
    // lineEllipsis is the single ellipsis character, not three dots.
    EXPECT_EQ(Text::lineEllipsis().english(), "…");
    EXPECT_EQ(Text::buttonYes().spanish(), "Sí");
}

// Pairs a value with its exact English and Spanish renderings, for renderedSamples.
struct Rendered {
    Text text;
    std::string english;
    std::string spanish;
};

// Exact texts of a sample of every payload shape, branches included.
std::vector<Rendered> renderedSamples() {
    // These are holders of the repository's write turn for the writeTurnWaiting rows below.
    // copyCommitting is built with true as its third argument and also has its git command and
    // hook flag set. It renders as another copy of Tarv (process 4242, committing, its hook
    // running).
    MarkHolder copyCommitting{4242, "/usr/bin/tarv", true};
    copyCommitting.name = "tarv";
    copyCommitting.gitCommand = "commit";
    copyCommitting.runsHook = true;
    // Renders as "git gc (process 12)": the name, then the git command, with no state clauses.
    MarkHolder gitGc{12, "git gc --auto"};
    gitGc.name = "git";
    gitGc.gitCommand = "gc";
    // Has only a name, so it renders as "sleep (process 13)".
    MarkHolder sleeper{13, "sleep 600"};
    sleeper.name = "sleep";
    // isThisProcess makes the rendering speak of another write of this same Tarv in another
    // worktree, with no process number.
    MarkHolder thisCopy{99, "tarv", true};
    thisCopy.isThisProcess = true;
    // otherUser and stopped add "run by another user" and the stopped clause, which says the
    // holder lets go only once it is continued or ends.
    MarkHolder othersGit{77, "git commit"};
    othersGit.name = "git";
    othersGit.gitCommand = "commit";
    othersGit.otherUser = true;
    othersGit.stopped = true;
    // Each row pins one rendering. The groups walk the payload shapes: strings, integers, plurals,
    // booleans, optionals, possibly empty strings, lists, operations, reset modes, items with
    // their own renderers, fixes and keymap problems. Each group also covers the branches a
    // composing function takes, such as nullopt against a value or one against many.
    return {
        // Strings, with the aligned columns of the doctor report.
        {Text::doctorGit("/usr/bin/git", "2.39.5"), "git          /usr/bin/git · 2.39.5",
         "git          /usr/bin/git · 2.39.5"},
        {Text::doctorIdentity("Ada", "ada@example.com"), "identity     Ada <ada@example.com>",
         "identidad    Ada <ada@example.com>"},
        {Text::doctorGitFailing("/usr/bin/git", "fatal: bad config line 1 in file /home/ada/.gitconfig"),
         "git          /usr/bin/git fails as soon as it starts: fatal: bad config line 1 in file /home/ada/.gitconfig",
         "git          /usr/bin/git falla nada más arrancar: fatal: bad config line 1 in file /home/ada/.gitconfig"},
        {Text::probeModeSupported("?2004"), "?2004  supported", "?2004  soportado"},
        {Text::raw("x"), "x", "x"},
        {Text::raw("Línea «uno»"), "Línea «uno»", "Línea «uno»"},
        {Text::deleteBranchBody("topic"),
         "The local branch “topic” will be deleted. Its last commit is kept in refs/tarv/backups/deleted/topic in "
         "case you need it back.",
         "Se eliminará la rama local «topic». Su último commit queda guardado en refs/tarv/backups/deleted/topic "
         "por si necesitas recuperarla."},
        {Text::deleteBranchForceBody("team/x"),
         "Branch “team/x” has commits that are in no other branch. Deleting it may lose them from your visible "
         "history (they stay in refs/tarv/backups/deleted/team/x). Delete it anyway?",
         "La rama «team/x» tiene commits que no están en ninguna otra rama. Si la eliminas pueden perderse de tu "
         "historial visible (quedan guardados en refs/tarv/backups/deleted/team/x). ¿Eliminarla de todos modos?"},
        // Another branch holds the tip: only "not merged" is true.
        {Text::deleteBranchForceBody("side", std::nullopt, "HEAD", "main"),
         "Branch “side” is not merged into the current branch, but its commits are in main. Its last commit is also "
         "kept in refs/tarv/backups/deleted/side. Delete it anyway?",
         "La rama «side» no está fusionada en la rama actual, pero sus commits están en main. Su último commit queda "
         "guardado también en refs/tarv/backups/deleted/side. ¿Eliminarla de todos modos?"},
        {Text::deleteBranchForceBody("side", "refs/tarv/backups/deleted/side-1", "origin/side", "origin/main"),
         "Branch “side” is not merged into origin/side, but its commits are in origin/main. Its last commit is also "
         "kept in refs/tarv/backups/deleted/side-1. Delete it anyway?",
         "La rama «side» no está fusionada en origin/side, pero sus commits están en origin/main. Su último commit "
         "queda guardado también en refs/tarv/backups/deleted/side-1. ¿Eliminarla de todos modos?"},
        // Not merged, in no other branch: the question as before.
        {Text::deleteBranchForceBody("side", std::nullopt, "HEAD"),
         "Branch “side” has commits that are in no other branch. Deleting it may lose them from your visible "
         "history (they stay in refs/tarv/backups/deleted/side). Delete it anyway?",
         "La rama «side» tiene commits que no están en ninguna otra rama. Si la eliminas pueden perderse de tu "
         "historial visible (quedan guardados en refs/tarv/backups/deleted/side). ¿Eliminarla de todos modos?"},
        {Text::toastBranchDeleted("a"), "Branch a deleted", "Rama a eliminada"},
        // A backup that had to go elsewhere than the confirmation said.
        {Text::toastBranchDeleted("a", "refs/tarv/backups/deleted/a%"),
         "Branch deleted, backup: refs/tarv/backups/deleted/a%", "Rama eliminada, respaldo: refs/tarv/backups/deleted/a%"},
        {Text::onboardingGitTooOld("2.20.1", "2.30.0"),
         "Your git (2.20.1) is older than the recommended minimum (2.30.0). You can continue, but update with: sudo "
         "apt install git",
         "Tu git (2.20.1) es anterior a la versión mínima recomendada (2.30.0). Puedes continuar, pero actualiza "
         "con: sudo apt install git"},
        // Integers.
        {Text::doctorSSHKeys(0), "ssh          agent has 0 key(s)", "ssh          el agente tiene 0 llave(s)"},
        {Text::probeClick("SGR", 12, 7), "mouse        click received at 12,7 using SGR encoding",
         "ratón       clic recibido en 12,7 con codificación SGR"},
        {Text::scrollProbeGesture(2, 14, 380, 45, "down"),
         "gesture 2: 14 down events in 380 ms · longest pause 45 ms",
         "gesto 2: 14 eventos down en 380 ms · mayor pausa 45 ms"},
        {Text::terminalTooSmall(60, 20), "Terminal too small. I need at least 60×20.",
         "Terminal muy pequeña. Necesito al menos 60×20."},
        {Text::hostingHTTP(502, "Bad gateway"), "GitHub answered 502: Bad gateway", "GitHub respondió 502: Bad gateway"},
        {Text::galleryHint(3, 12, "History"), "Gallery 3/12 · History · ←→ page · t theme · i hide · q quit",
         "Galería 3/12 · History · ←→ página · t tema · i ocultar · q salir"},
        {Text::conflictTitle(1, 10000), "Conflict 1 of 10000", "Conflicto 1 de 10000"},
        // Plurals.
        {Text::commitButton(1, "main"), "Commit 1 file to main", "Commit 1 archivo a main"},
        {Text::commitButton(3, "main"), "Commit 3 files to main", "Commit 3 archivos a main"},
        {Text::commitButton(0, "main"), "Commit 0 files to main", "Commit 0 archivos a main"},
        {Text::discardBody(1), "1 file. A recoverable copy is saved; press u to undo.",
         "1 archivo. Se guarda una copia recuperable; pulsa u para deshacer."},
        {Text::mergeConflictsBody(1),
         "1 file has conflicts (marked with !). Open them in your editor, resolve the <<<<<<< markers, and press "
         "“Complete merge”. You can also abort the merge from the palette (Ctrl+P).",
         "1 archivo tiene conflictos (marcados con !). Ábrelos en tu editor, resuelve las marcas <<<<<<<, y pulsa "
         "«Completar merge». También puedes abortar el merge desde la paleta (Ctrl+P)."},
        {Text::changedFiles(2), "2 changed files", "2 archivos cambiados"},
        {Text::filesChangedCount(1), "1 changed file", "1 archivo cambiado"},
        {Text::filterHidesChanges(2, "zzz"), "2 changed files hidden by the filter “zzz”",
         "2 archivos cambiados ocultos por el filtro «zzz»"},
        {Text::filterHidesChanges(1, "src"), "1 changed file hidden by the filter “src”",
         "1 archivo cambiado oculto por el filtro «src»"},
        {Text::filterClearHint("/"), "Press / and erase the filter to show every file.",
         "Pulsa / y borra el filtro para ver todos los archivos."},
        {Text::filterClearHint(std::nullopt), "Erase the filter to show every file.",
         "Borra el filtro para ver todos los archivos."},
        {Text::tabChanges(0), "Changes", "Cambios"},
        {Text::tabChanges(-4), "Changes", "Cambios"},
        {Text::tabChanges(5), "Changes 5", "Cambios 5"},
        {Text::branchStatus("dev", 0), "dev", "dev"},
        {Text::branchStatus("dev", 1), "dev · 1 change", "dev · 1 cambio"},
        {Text::branchStatus("dev", -2), "dev · -2 changes", "dev · -2 cambios"},
        {Text::keymapNotice(1), "keymap.json: 1 shortcut was not applied · run tarv keymap to see why",
         "keymap.json: 1 atajo no se aplicó · tarv keymap para ver por qué"},
        {Text::keymapNotice(0), "keymap.json: 0 shortcuts were not applied · run tarv keymap to see why",
         "keymap.json: 0 atajos no se aplicaron · tarv keymap para ver por qué"},
        {Text::keymapNotice(2), "keymap.json: 2 shortcuts were not applied · run tarv keymap to see why",
         "keymap.json: 2 atajos no se aplicaron · tarv keymap para ver por qué"},
        {Text::syncCommitsToPush(1), "1 commit to push", "1 commit por subir"},
        {Text::syncCommitsToPush(4), "4 commits to push", "4 commits por subir"},
        {Text::syncCommitsToPull(0), "0 commits to pull", "0 commits por bajar"},
        // Booleans.
        {Text::probeTrueColor(true), "24-bit color kept (DECRQSS)", "color 24-bit se conserva (DECRQSS)"},
        {Text::probeTrueColor(false), "24-bit color downgraded or rejected by the terminal",
         "color 24-bit el terminal lo degrada o lo rechaza"},
        {Text::probeTrueColor(std::nullopt), "24-bit color no DECRQSS answer (cannot confirm)",
         "color 24-bit sin respuesta a DECRQSS (no se puede confirmar)"},
        {Text::keymapFile("/c/keymap.json", true), "Custom shortcuts: /c/keymap.json",
         "Atajos personalizados: /c/keymap.json"},
        {Text::keymapFile("/c/keymap.json", false), "No custom shortcuts (create /c/keymap.json to change them)",
         "Sin atajos personalizados (crea /c/keymap.json para cambiarlos)"},
        // Optional strings.
        {Text::credentialsUsername(std::nullopt), "Username for the server", "Usuario para el servidor"},
        {Text::credentialsUsername("github.com"), "Username for github.com", "Usuario para github.com"},
        {Text::credentialsPassword(std::nullopt), "Token or password for the server",
         "Token o contraseña para el servidor"},
        {Text::credentialsPassphrase(std::nullopt), "Passphrase for key SSH", "Frase de paso de la llave SSH"},
        {Text::credentialsConfirm(std::nullopt), "Trust the server SSH? Verify its fingerprint before continuing.",
         "¿Confiar en el servidor SSH? Verifica su huella antes de continuar."},
        {Text::credentialsConfirm("example.com"),
         "Trust the server example.com? Verify its fingerprint before continuing.",
         "¿Confiar en el servidor example.com? Verifica su huella antes de continuar."},
        {Text::credentialsSshTitle(std::nullopt), "The SSH connection asks", "La conexión SSH pregunta"},
        {Text::credentialsSshAsks("example.com"), "The SSH connection to example.com asks, in the words of its server:",
         "La conexión SSH a example.com pregunta, con las palabras de su servidor:"},
        // ssh's own questions say that ssh asks, and a passphrase that it
        // unlocks a key here.
        {Text::credentialsSshHostKeyAsks("127.0.0.1"), "ssh asks, on this machine, before it connects to 127.0.0.1:",
         "ssh pregunta, en este equipo, antes de conectar con 127.0.0.1:"},
        {Text::credentialsSshHostKeyAsks(std::nullopt), "ssh asks, on this machine, before it connects:",
         "ssh pregunta, en este equipo, antes de conectar:"},
        {Text::credentialsSshKeyPassphrase("/home/ada/.ssh/id_ed25519"),
         "ssh asks for the passphrase that unlocks the key /home/ada/.ssh/id_ed25519 on this machine; it is not "
         "sent to the server:",
         "ssh pide la frase de paso que desbloquea la llave /home/ada/.ssh/id_ed25519 en este equipo; no se envía "
         "al servidor:"},
        {Text::credentialsSshKeyPassphrase(std::nullopt),
         "ssh asks for the passphrase that unlocks a key on this machine; it is not sent to the server:",
         "ssh pide la frase de paso que desbloquea una llave en este equipo; no se envía al servidor:"},
        {Text::secretNotStored(""), "The keychain did not store the secret", "El llavero no guardó el secreto"},
        // Strings that may be empty.
        {Text::conflictCurrentLabel(""), "Change A · current", "Cambio A · actual"},
        {Text::conflictCurrentLabel("HEAD"), "Change A · current (HEAD)", "Cambio A · actual (HEAD)"},
        {Text::conflictIncomingLabel("feature"), "Change B · incoming (feature)", "Cambio B · entrante (feature)"},
        {Text::hostingForbidden(""),
         "No permission: install Tarv's GitHub app on this account or organization and grant it the repository.",
         "Sin permiso: instala la app de GitHub de Tarv en esta cuenta u organización y dale acceso al "
         "repositorio."},
        {Text::hostingForbidden("Resource not accessible"),
         "No permission: install Tarv's GitHub app on this account or organization and grant it the repository. "
         "(GitHub: Resource not accessible)",
         "Sin permiso: instala la app de GitHub de Tarv en esta cuenta u organización y dale acceso al repositorio. "
         "(GitHub: Resource not accessible)"},
        {Text::publishForbidden("nope"),
         "GitHub refused to create the repo: the app needs the Administration permission (read and write), "
         "accepted on its installation, and must be installed on your account with “All repositories”. Then sign "
         "out and in again. (GitHub: nope)",
         "GitHub no dejó crear el repo: la app necesita el permiso Administration (lectura y escritura), aceptado "
         "en su instalación, e instalarse en tu cuenta con «All repositories». Luego cierra e inicia sesión de "
         "nuevo. (GitHub: nope)"},
        // Lists of strings.
        {Text::toastRepositoriesMissing({"/src/a"}),
         "No longer at its path, removed from the list (add it again if moved): /src/a",
         "Ya no está en su ruta, se quitó de la lista (agrégalo si lo moviste): /src/a"},
        {Text::toastRepositoriesMissing({"/src/a", "/src/b"}),
         "2 repositories no longer at their path were removed from the list: /src/a, /src/b",
         "2 repositorios que ya no están en su ruta se quitaron de la lista: /src/a, /src/b"},
        {Text::toastRepositoriesMissing({}),
         "0 repositories no longer at their path were removed from the list: ",
         "0 repositorios que ya no están en su ruta se quitaron de la lista: "},
        {Text::coAuthorsLine({"Ada <a@x.org>", "Bo <b@x.org>"}), "Co-authors: Ada <a@x.org>, Bo <b@x.org>",
         "Coautores: Ada <a@x.org>, Bo <b@x.org>"},
        // Repository operations.
        {Text::operationBanner(RepositoryOperation::merge, 0), "Merge · ready to complete",
         "Merge · listo para completar"},
        {Text::operationBanner(RepositoryOperation::rebase, 0), "Rebase · no conflicts", "Rebase · sin conflictos"},
        {Text::operationBanner(RepositoryOperation::cherryPick, 0), "Cherry-pick · no conflicts",
         "Cherry-pick · sin conflictos"},
        {Text::operationBanner(RepositoryOperation::revert, 2), "Revert · 2 conflicts", "Revert · 2 conflictos"},
        {Text::operationBanner(RepositoryOperation::merge, 1), "Merge · 1 conflict", "Merge · 1 conflicto"},
        {Text::operationBanner(RepositoryOperation::am, 1), "Applying patches (git am) · 1 conflict",
         "Aplicando parches (git am) · 1 conflicto"},
        {Text::operationBanner(RepositoryOperation::am, 0), "Applying patches (git am) · no conflicts",
         "Aplicando parches (git am) · sin conflictos"},
        {Text::operationConflictsTitle(RepositoryOperation::am), "git am has conflicts", "git am con conflictos"},
        {Text::continueOperationLabel(RepositoryOperation::am), "Continue git am", "Continuar git am"},
        {Text::operationConflictsTitle(RepositoryOperation::cherryPick), "Cherry-pick has conflicts",
         "Cherry-pick con conflictos"},
        {Text::continueOperationLabel(RepositoryOperation::cherryPick), "Continue cherry-pick",
         "Continuar cherry-pick"},
        {Text::operationConflictsBody(RepositoryOperation::rebase, 2),
         "2 files have conflicts (marked with !). Open the file menu (right click) to keep your version or theirs, "
         "or fix it in your editor and mark it resolved. Then press «Continue rebase». You can also abort from the "
         "banner.",
         "2 archivos tienen conflictos (marcados con !). Abre el menú del archivo (clic derecho) para quedarte con "
         "tu versión o con la suya, o resuélvelo en tu editor y márcalo como resuelto. Después pulsa «Continuar "
         "rebase». También puedes abortar desde el banner."},
        {Text::branchMovedNotDeleted("topic"),
         "The branch “topic” was not deleted: it moved since it was read. Nothing was lost; look at it again before "
         "you delete it.",
         "La rama «topic» no se ha eliminado: se movió después de leerla. No se ha perdido nada; vuelve a mirarla "
         "antes de eliminarla."},
        {Text::branchNotFullyMerged("topic", "origin/topic"),
         "The branch “topic” was not deleted: it is not fully merged into origin/topic",
         "La rama «topic» no se ha eliminado: no está fusionada del todo en origin/topic"},
        // Waits for the repository's write turn: which of the user's writes
        // wait, and what holds the turn in a reader's words.
        {Text::writeTurnWaiting({copyCommitting}, {WriteKind::commit}),
         "Your commit waits for another copy of Tarv (process 4242, committing, its hook running) to finish "
         "writing to this repository",
         "El commit espera a que otra copia de Tarv (proceso 4242, haciendo un commit, con su hook en marcha) "
         "termine de escribir en este repositorio"},
        {Text::writeTurnWaiting({gitGc, sleeper, copyCommitting}, {WriteKind::discard, WriteKind::stash}),
         "Your discard and stash wait for git gc (process 12), sleep (process 13) and another copy of Tarv "
         "(process 4242, committing, its hook running) to finish writing to this repository",
         "El descarte y el stash esperan a que git gc (proceso 12), sleep (proceso 13) y otra copia de Tarv "
         "(proceso 4242, haciendo un commit, con su hook en marcha) terminen de escribir en este repositorio"},
        // Another user's process that holds the turn is said to be one.
        {Text::writeTurnWaiting({othersGit}, {WriteKind::commit}),
         "Your commit waits for git commit (process 77, run by another user, stopped: it lets go only once it is "
         "continued or ends) to finish writing to this repository",
         "El commit espera a que git commit (proceso 77, de otro usuario, detenido: no soltará el turno hasta que "
         "lo reanudes o termine) termine de escribir en este repositorio"},
        {Text::writeTurnWaiting({thisCopy}, {WriteKind::historyChange}),
         "Your history change waits for another write of this same Tarv (in another worktree of this repository) "
         "to finish writing to this repository",
         "El cambio del historial espera a que otra escritura de esta misma copia de Tarv (en otro worktree de "
         "este repositorio) termine de escribir en este repositorio"},
        {Text::writeTurnWaiting({}, {WriteKind::settleLeftovers}),
         "Settling what an earlier run of Tarv left unfinished waits: a process of another user is writing to "
         "this repository",
         "Terminar lo que una ejecución anterior de Tarv dejó a medias espera: un proceso de otro usuario está "
         "escribiendo en este repositorio"},
        // The opening's own check among the waiting writes: one, two and
        // three of them read as one sentence; settling is said only for
        // what was left.
        {Text::writeTurnWaiting({copyCommitting}, {WriteKind::openingCheck}),
         "Opening waits for another copy of Tarv (process 4242, committing, its hook running) to finish writing to "
         "this repository",
         "La apertura espera a que otra copia de Tarv (proceso 4242, haciendo un commit, con su hook en marcha) "
         "termine de escribir en este repositorio"},
        {Text::writeTurnWaiting({}, {WriteKind::openingCheck, WriteKind::commit}),
         "Opening and your commit wait: a process of another user is writing to this repository",
         "La apertura y el commit esperan: un proceso de otro usuario está escribiendo en este repositorio"},
        {Text::writeTurnWaiting({copyCommitting}, {WriteKind::openingCheck, WriteKind::commit, WriteKind::discard}),
         "Opening, your commit and your discard wait for another copy of Tarv (process 4242, committing, its hook "
         "running) to finish writing to this repository",
         "La apertura, el commit y el descarte esperan a que otra copia de Tarv (proceso 4242, haciendo un commit, "
         "con su hook en marcha) termine de escribir en este repositorio"},
        {Text::writeTurnWaiting({}, {WriteKind::settleLeftovers, WriteKind::commit}),
         "Settling what an earlier run of Tarv left unfinished and your commit wait: a process of another user is "
         "writing to this repository",
         "El arreglo de lo que una ejecución anterior dejó a medias y el commit esperan: un proceso de otro usuario "
         "está escribiendo en este repositorio"},
        {Text::writesGivenUp({WriteKind::openingCheck, WriteKind::commit}, std::nullopt),
         "The waiting opening check and commit were given up: nothing was done",
         "La comprobación de la apertura y el commit en espera se abandonaron: no se hizo nada"},
        {Text::writesGivenUp({WriteKind::commit}, std::nullopt), "The waiting commit was given up: nothing was done",
         "El commit en espera se abandonó: no se hizo nada"},
        {Text::writesGivenUp({WriteKind::discard, WriteKind::pull}, "web"),
         "The waiting discard and pull were given up, nothing done, as you left web",
         "El descarte y el pull en espera se abandonaron sin hacer nada al dejar web"},
        // Reset modes.
        {Text::toastReset(ResetMode::soft, "abc1234"),
         "Moved to abc1234, changes kept staged; backup: refs/tarv/backups/pre-reset",
         "Movida a abc1234, cambios preparados; respaldo: refs/tarv/backups/pre-reset"},
        {Text::toastReset(ResetMode::mixed, "abc1234"),
         "Moved to abc1234, changes kept unstaged; backup: refs/tarv/backups/pre-reset",
         "Movida a abc1234, cambios sin preparar; respaldo: refs/tarv/backups/pre-reset"},
        // Items rendered by their own renderers.
        {Text::hint(HintItem::copySHA), "copy SHA", "copiar SHA"},
        {Text::keyHelp(KeyHelpItem::selectionHint), "To select terminal text hold Shift",
         "Para seleccionar texto del terminal mantén Mayús"},
        {Text::command(AppCommand::squashCommit), "Squash into the previous commit",
         "Combinar con el commit anterior (squash)"},
        {Text::remoteFailure(RemoteFailure::other("")), "Unknown error", "Error desconocido"},
        {Text::remoteFailure(RemoteFailure::other("boom")), "boom", "boom"},
        {Text::relative(RelativeTime::minutes(1)), "1 minute ago", "hace 1 minuto"},
        {Text::syncLastFetched(RelativeTime::hours(3)), "Last fetched 3 hours ago", "Última vez: hace 3 horas"},
        {Text::syncLastFetched(RelativeTime::justNow()), "Last fetched just now", "Última vez: justo ahora"},
        // Failure fixes.
        {Text::failureFix(FailureFix::OpenURL{"https://github.com/settings/keys"}), "Open GitHub SSH keys",
         "Abrir llaves SSH de GitHub"},
        {Text::failureFix(FailureFix::OpenURL{"https://git-lfs.com"}), "Install Git LFS", "Instalar Git LFS"},
        {Text::failureFix(FailureFix::OpenURL{"https://github.com/orgs/acme/sso?authorization_request=1"}),
         "Authorize on GitHub", "Autorizar en GitHub"},
        {Text::failureFix(FailureFix::UseRemoteURL{"https://github.com/o/r.git"}),
         "Change the remote to https://github.com/o/r.git", "Cambiar el remoto a https://github.com/o/r.git"},
        {Text::failureFix(FailureFix::SignIn{}), "Sign in with GitHub", "Iniciar sesión con GitHub"},
        {Text::failureFix(FailureFix::Pull{}), "Pull", "Hacer Pull"},
        {Text::failureFix(FailureFix::PublishBranch{}), "Publish branch", "Publicar rama"},
        {Text::failureFix(FailureFix::Retry{}), "Try again", "Reintentar"},
        // Keymap problems.
        {Text::keymapProblem(KeymapProblem::UnsupportedVersion{2}),
         "version 2 is not supported (this Tarv reads up to 1)",
         "versión 2 no soportada (esta versión de Tarv lee hasta la 1)"},
        {Text::keymapProblem(KeymapProblem::UnknownCommand{"Commit"}),
         "“Commit” is not a command (see the list below)", "«Commit» no es un comando (mira la lista de abajo)"},
        {Text::keymapProblem(KeymapProblem::InvalidKey{"commit", "ctrl+"}), "commit: “ctrl+” is not a valid key",
         "commit: «ctrl+» no es una tecla válida"},
        {Text::keymapProblem(KeymapProblem::ReservedKey{"quit", "ctrl+q"}),
         "quit: “ctrl+q” is reserved (navigation or ⌃Q)", "quit: «ctrl+q» está reservada (navegación o ⌃Q)"},
        {Text::keymapProblem(KeymapProblem::DuplicateKey{"⌃K", {"commit", "push"}}),
         "⌃K is used by several commands (commit, push): ignored",
         "⌃K está en varios comandos (commit, push): se ignora"},
        // The hosting service's host.
        {Text::toastPublishedRepository("ada/tool"), "Published to github.com/ada/tool",
         "Publicado en github.com/ada/tool"},
        // A commit an earlier run left: what stood in the way, in each
        // language, after what happens next (with what the lock it keeps
        // stops); another user's, who alone can finish it (what stood in
        // the way is told where it is refused); one whose leftovers could
        // not be read, cleared.
        {Text::unsettledCommit({}, "no se pudo poner el índice nuevo en '.git/index' (Permission denied)", false,
                               "the new index could not be put in place at '.git/index' (Permission denied)"),
         "Half-done commit not finished, retried later · the new index could not be put in "
         "place at '.git/index' (Permission denied)",
         "Commit a medias sin acabar, se reintentará · no se pudo poner el índice nuevo en "
         "'.git/index' (Permission denied)"},
        {Text::unsettledCommit({}, "error interno", true, "internal error"),
         "Half-done commit not finished, retried later · internal error · until then git cannot write the index",
         "Commit a medias sin acabar, se reintentará · error interno · hasta entonces git no puede escribir el "
         "índice"},
        {Text::unsettledCommit({}, "'.git/x' pertenece a otro usuario (uid 54321)", true,
                               "'.git/x' belongs to another user (uid 54321)", 54321),
         "Half-done commit of uid 54321: finished when they open the repository in Tarv",
         "Commit a medias del uid 54321: se acaba cuando abra el repositorio en Tarv"},
        {Text::unsettledCommit({}, "'.git/x' pertenece a otro usuario (ada)", true,
                               "'.git/x' belongs to another user (ada)", 54321, "ada"),
         "Half-done commit of ada: finished when they open the repository in Tarv",
         "Commit a medias de ada: se acaba cuando abra el repositorio en Tarv"},
        {Text::clearedCommitRecord(".git/tarv-commit-index-0123456789abcdef-record"),
         "An earlier half-done commit was cleared: check History and what is staged",
         "Se limpió un commit anterior a medias: revisa el historial y lo preparado"},
        // The list of repositories not saved: each reason, while the
        // program runs (kept and saved later) and at quit (lost).
        {Text::repositoryListNotSaved(RegistryFailure{RegistryFailure::Reason::lockHeld, 4242, "/s/l"}, false),
         "The list of repositories was not saved (its lock is held by process 4242): this copy keeps your changes "
         "and saves them with the next one",
         "La lista de repositorios no se guardó (su bloqueo lo tiene el proceso 4242): esta copia conserva tus "
         "cambios y los guarda con el siguiente"},
        {Text::repositoryListNotSaved(RegistryFailure{RegistryFailure::Reason::lockHeld, std::nullopt, "/s/l"}, true),
         "The list of repositories was not saved (its lock is held by another process): this run's changes to it "
         "are lost",
         "La lista de repositorios no se guardó (su bloqueo lo tiene otro proceso): los cambios de esta sesión en "
         "ella se pierden"},
        {Text::repositoryListNotSaved(
             RegistryFailure{RegistryFailure::Reason::lockRefused, std::nullopt, "/s/repositories.json.lock"}, false),
         "The list of repositories was not saved (its lock file /s/repositories.json.lock is not a regular file of "
         "yours with one link): this copy keeps your changes and saves them with the next one",
         "La lista de repositorios no se guardó (su archivo de bloqueo /s/repositories.json.lock no es un archivo "
         "normal tuyo con un solo enlace): esta copia conserva tus cambios y los guarda con el siguiente"},
        {Text::repositoryListNotSaved(RegistryFailure{RegistryFailure::Reason::noSpace, std::nullopt, "/s"}, true),
         "The list of repositories was not saved (no space left in /s): this run's changes to it are lost",
         "La lista de repositorios no se guardó (no queda espacio en /s): los cambios de esta sesión en ella se "
         "pierden"},
        {Text::repositoryListNotSaved(RegistryFailure{RegistryFailure::Reason::readOnly, std::nullopt, "/s"}, false),
         "The list of repositories was not saved (/s is read-only): this copy keeps your changes and saves them "
         "with the next one",
         "La lista de repositorios no se guardó (/s es de solo lectura): esta copia conserva tus cambios y los "
         "guarda con el siguiente"},
        {Text::repositoryListNotSaved(std::nullopt, true),
         "The list of repositories was not saved: this run's changes to it are lost",
         "La lista de repositorios no se guardó: los cambios de esta sesión en ella se pierden"},
        {Text::repositoryListKeptAside("/s/repositories.json.unreadable-1700000000"),
         "The list of repositories could not be read: it was kept aside as "
         "/s/repositories.json.unreadable-1700000000 and written again from this copy's list",
         "La lista de repositorios no se pudo leer: se apartó como /s/repositories.json.unreadable-1700000000 y se "
         "escribió de nuevo con la lista de esta copia"},
        {Text::asideCopyOf("src/a.txt"), "copy of src/a.txt", "copia de src/a.txt"},
        {Text::asideCopyOf(std::nullopt), "copy, origin unknown", "copia de origen desconocido"},
        {Text::asideCopyKept("src/a.txt"), "A copy of src/a.txt kept by an interrupted discard or undo",
         "Una copia de src/a.txt que guardó un descarte o un deshacer interrumpido"},
        {Text::asideCopyKept(std::nullopt),
         "A copy kept by an interrupted discard or undo; where it came from is unknown",
         "Una copia que guardó un descarte o un deshacer interrumpido; no se sabe de dónde viene"},
    };
}

// Compares each sample's two accessors with its expected pair. SCOPED_TRACE names the failing
// sample by its expected English.
TEST(Text, PayloadCasesComposeTheirTexts) {
    // renderedSamples builds its values afresh each call, and the loop reads them by const
    // reference.
    for (const auto& sample : renderedSamples()) {
        SCOPED_TRACE(sample.english);
        EXPECT_EQ(sample.text.english(), sample.english);
        EXPECT_EQ(sample.text.spanish(), sample.spanish);
    }
}

// The commands a failure names are found in its text, as written, in both
// languages; a text without one names none.
TEST(Text, CommandsAreWrittenInTheTextInBothLanguages) {
    // Each row gives the number of commands a failure's text names. A move with an address names
    // none, while a move without one names the set-url command. Free text carried by other names
    // none, even when it reads like a git command.
    const struct {
        RemoteFailure failure;
        std::size_t commands;
    } cases[] = {
        {RemoteFailure::authenticationFailed(), 1},
        {RemoteFailure::repositoryNotFound(), 1},
        {RemoteFailure::divergentBranches(), 2},
        {RemoteFailure::noRemote(), 1},
        {RemoteFailure::lfsMissing(), 2},
        {RemoteFailure::signingFailed(), 2},
        {RemoteFailure::repositoryMoved(std::nullopt), 1},
        {RemoteFailure::repositoryMoved("https://example.com/o/r.git"), 0},
        {RemoteFailure::other("git config a b"), 0},
        {RemoteFailure::networkUnavailable(), 0},
    };
    // Each failure is wrapped with Text::remoteFailure, so commands() is asked of the Text rather
    // than of the failure.
    for (const auto& c : cases) {
        const Text text = Text::remoteFailure(c.failure);
        SCOPED_TRACE(text.english());
        // commands() gives the command strings of this text. Each must appear verbatim in both
        // languages, so a translation cannot reword a command.
        const auto commands = text.commands();
        EXPECT_EQ(commands.size(), c.commands);
        for (const auto command : commands) {
            // find against npos means the command must be a substring of the English text; the
            // next line checks the same for the Spanish text.
            EXPECT_NE(text.english().find(command), std::string::npos) << command;
            EXPECT_NE(text.spanish().find(command), std::string::npos) << command;
        }
    }
    // A raw text reports no commands, even when its words look like a git command.
    EXPECT_TRUE(Text::raw("git config a b").commands().empty());
}

// Equality is by case and payload. The same payload under different cases differs, and equal
// renderings do not make values equal.
TEST(Text, EqualityComparesCaseAndPayload) {
    // Changing either the count or the branch name makes the values unequal.
    EXPECT_EQ(Text::commitButton(1, "main"), Text::commitButton(1, "main"));
    EXPECT_NE(Text::commitButton(1, "main"), Text::commitButton(2, "main"));
    EXPECT_NE(Text::commitButton(1, "main"), Text::commitButton(1, "dev"));
    // Same payload, different case.
    EXPECT_NE(Text::signedInAs("ada"), Text::toastSignedIn("ada"));
    // changedFiles and filesChangedCount share a payload and, as the next line shows, an English
    // rendering, yet they compare unequal.
    EXPECT_NE(Text::changedFiles(2), Text::filesChangedCount(2));
    EXPECT_EQ(Text::changedFiles(2).english(), Text::filesChangedCount(2).english());
    // Two different plain cases differ, even though neither has a payload.
    EXPECT_NE(Text::ok(), Text::close());
    // A raw text with the same words as a plain case is still a different case.
    EXPECT_NE(Text::raw("OK"), Text::ok());
    // Payloads that render alike still differ as values.
    EXPECT_NE(Text::remoteFailure(RemoteFailure::ssoRequired(std::nullopt)),
              Text::remoteFailure(RemoteFailure::ssoRequired("https://github.com/orgs/a/sso")));
}

// Copy, move and assignment keep both the case and the payload. Assignments go from a plain case
// to a list-carrying case and back, covering both directions.
TEST(Text, CopiesAndMovesKeepTheValue) {
    // Starts from a case whose payload is a list of strings.
    Text original = Text::coAuthorsLine({"Ada <a@x.org>"});
    Text copy = original;
    EXPECT_EQ(copy, original);
    // The moved-from copy is not read again; only the target is compared.
    Text moved = std::move(copy);
    EXPECT_EQ(moved, original);
    // assigned begins as a plain case, then receives the list-carrying case.
    Text assigned = Text::ok();
    assigned = original;
    EXPECT_EQ(assigned, original);
    // Assigning a plain case back must leave a value equal to a fresh cancel.
    assigned = Text::cancel();
    EXPECT_EQ(assigned, Text::cancel());
}

// plural writes the count, then the singular word only when the count is exactly 1. Digits are not
// grouped, so 1234567 stays as written.
TEST(Text, PluralUsesTheSingularOnlyForOne) {
    EXPECT_EQ(Text::plural(1, "file", "files"), "1 file");
    EXPECT_EQ(Text::plural(0, "file", "files"), "0 files");
    EXPECT_EQ(Text::plural(-2, "file", "files"), "-2 files");
    // -1 is not treated as one: only the exact value 1 takes the singular.
    EXPECT_EQ(Text::plural(-1, "file", "files"), "-1 files");
    EXPECT_EQ(Text::plural(1234567, "file", "files"), "1234567 files");
}

// operationName gives the lower-case word with cherry-pick hyphenated, and operationTitle
// capitalizes the first letter of that same word.
TEST(Text, OperationNamesAndTitles) {
    EXPECT_EQ(Text::operationName(RepositoryOperation::merge), "merge");
    EXPECT_EQ(Text::operationName(RepositoryOperation::rebase), "rebase");
    EXPECT_EQ(Text::operationName(RepositoryOperation::cherryPick), "cherry-pick");
    EXPECT_EQ(Text::operationName(RepositoryOperation::revert), "revert");
    EXPECT_EQ(Text::operationTitle(RepositoryOperation::merge), "Merge");
    EXPECT_EQ(Text::operationTitle(RepositoryOperation::rebase), "Rebase");
    EXPECT_EQ(Text::operationTitle(RepositoryOperation::cherryPick), "Cherry-pick");
    EXPECT_EQ(Text::operationTitle(RepositoryOperation::revert), "Revert");
}

// Wraps a name in angle brackets, so the rendering shows exactly which texts went through the
// function.
std::string bracketed(std::string_view text) { return "<" + std::string(text) + ">"; }

// Every text a payload carries is shown, wherever it sits (a second name,
// an optional, a list, a holder's command, each line of a message), found
// by its type rather than its member's name.
TEST(Text, WithNamesShownReachesEveryTextOfAPayload) {
    // Each case lists substrings that must appear in the English rendering after bracketing.
    struct Case {
        Text text;
        std::vector<std::string> shown;
    };
    // Only pid, command and name are set. The expected output brackets the holder's command, "git
    // commit", rather than its name.
    MarkHolder holder;
    holder.pid = 7;
    holder.command = "git commit";
    holder.name = "git";
    // The raw message spans two lines. Each line is bracketed on its own, and the tab that starts
    // the second line comes out as four spaces, as the expected string shows.
    const Case cases[] = {
        {Text::branchNotFullyMerged("topic", "main"), {"<topic>", "<main>"}},
        {Text::toastRepositoriesMissing({"/a", "/b"}), {"</a>", "</b>"}},
        {Text::credentialsUsername(std::string("https://host")), {"<https://host>"}},
        {Text::unsettledCommit({holder}, "failed", false), {"<git commit>"}},
        {Text::raw("error: one\n\thint: two"), {"<error: one>\n    <hint: two>"}},
    };
    for (const Case& c : cases) {
        // The result converts to bool and is read with ->. ASSERT_TRUE therefore ends the test
        // before a missing result is used, printing the plain English text.
        const auto shown = c.text.withNamesShown(&bracketed);
        ASSERT_TRUE(shown) << c.text.render(Language::en);
        // Bracketed parts are searched in the English rendering only.
        const std::string rendered = shown->render(Language::en);
        // Checks containment, not equality, so the wording around a name may change without
        // breaking this test.
        for (const std::string& part : c.shown) EXPECT_NE(rendered.find(part), std::string::npos) << rendered;
    }
    // A plain case carries no payload text, so withNamesShown gives back no result.
    EXPECT_FALSE(Text::tagsTitle().withNamesShown(&bracketed));
}

}  // namespace
}  // namespace tarv::core
