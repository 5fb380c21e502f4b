/*
 * Renders each Text message variant as a Spanish user-facing string. Text::spanish visits the
 * message's variant with the Spanish visitor, and each of its overloads builds one sentence from
 * that alternative's fields. Those overloads call the anonymous-namespace helpers to name the
 * processes that hold a commit or the write turn, to list pending writes, to label fixes and to
 * describe keymap problems. Nested variants for fixes, keymap problems and relative times go
 * through their own std::visit calls, each ending in a static_assert. The helpers keep the grammar
 * consistent: lists end in "y", verbs agree with counts, and a capital is added once the subject
 * is built.
 */
#include <string>
#include <variant>

#include "TarvCore/Localization/PlainTexts.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Localization/TextPieces.hpp"
#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvCore/Rules/BackupNames.hpp"

namespace tarv::core {

namespace {

using detail::contains;
using detail::decimal;
using detail::joined;

// Cómo se nombra un proceso que retiene un trabajo.
std::string holderName(const MarkHolder& holder) {
    // A holder flagged as this program is named by pid alone, because its command line would only
    // repeat Tarv. Any other process shows its pid and its raw command, for example "el proceso
    // 812 (git commit -m x)".
    if (holder.isThisProgram) return "otra copia de Tarv (proceso " + decimal(holder.pid) + ")";
    return "el proceso " + decimal(holder.pid) + " (" + holder.command + ")";
}

// Las esperas del turno de escritura del repositorio y lo que se abandona.

// "a", "a y b", "a, b y c".
std::string listed(const std::vector<std::string>& items) {
    // An empty vector yields an empty string, so callers that need a fallback subject check for
    // emptiness before calling this.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator before item i is " y " only when i is the last index, and ", " otherwise.
        // For three items: i=1 gives ", " (since 2 != 3), and i=2 gives " y " (since 3 == 3),
        // producing "a, b y c". Two items give "a y b", and one item gets no separator at all.
        if (i > 0) out += i + 1 == items.size() ? " y " : ", ";
        out += items[i];
    }
    return out;
}

// Lo que está haciendo un subcomando de git, en palabras.
std::string doing(const std::string& gitCommand) {
    // Maps the git subcommands Tarv recognises to a Spanish gerund phrase. Checkout and switch
    // share a phrase because both change branch.
    if (gitCommand == "commit") return "haciendo un commit";
    if (gitCommand == "stash") return "guardando un stash";
    if (gitCommand == "merge") return "fusionando";
    if (gitCommand == "rebase") return "haciendo un rebase";
    if (gitCommand == "cherry-pick") return "haciendo un cherry-pick";
    if (gitCommand == "revert") return "revirtiendo";
    if (gitCommand == "pull") return "haciendo un pull";
    if (gitCommand == "reset") return "haciendo un reset";
    if (gitCommand == "checkout" || gitCommand == "switch") return "cambiando de rama";
    if (gitCommand == "restore") return "restaurando archivos";
    // Any subcommand not listed falls back to naming it literally, so an unknown or empty
    // subcommand still yields readable text such as "ejecutando git gc".
    return "ejecutando git " + gitCommand;
}

// El programa de un proceso, por su nombre corto ("git commit", "sleep").
std::string programOf(const MarkHolder& holder) {
    std::string name = holder.name;
    // When the holder has no short name, the first word of the command line is used. find returns
    // npos when there is no space, and substr(0, npos) then takes the whole command.
    if (name.empty()) name = holder.command.substr(0, holder.command.find(' '));
    // If both name and command are empty, a generic noun keeps the sentence grammatical instead of
    // leaving a gap before the parenthesis.
    if (name.empty()) name = "un programa";
    // Plain git is made specific with its subcommand, so pid 77 running rebase reads "git rebase"
    // rather than just "git".
    if (name == "git" && !holder.gitCommand.empty()) name += " " + holder.gitCommand;
    return name;
}

// Cómo se nombra un proceso que tiene el turno de escritura.
std::string turnHolderName(const MarkHolder& holder) {
    // A holder that is this very process is checked first and short-circuits the rest. Its pid
    // would be our own, so it is described as another worktree's write instead.
    if (holder.isThisProcess) return "otra escritura de esta misma copia de Tarv (en otro worktree de este repositorio)";
    std::string details = "proceso " + decimal(holder.pid);
    if (holder.otherUser) details += ", de otro usuario";
    // The subcommand phrase is added to the details only for another Tarv copy; for a foreign git
    // process, programOf already puts the subcommand in front of the parentheses. Example: another
    // Tarv copy with pid 4120 committing gives "otra copia de Tarv (proceso 4120, haciendo un
    // commit)".
    if (holder.isThisProgram && !holder.gitCommand.empty()) details += ", " + doing(holder.gitCommand);
    if (holder.runsHook) details += ", con su hook en marcha";
    // The stopped note comes last among the details so that it closes the parenthesis with its
    // advice to resume or end the process.
    if (holder.stopped) details += ", detenido: no soltará el turno hasta que lo reanudes o termine";
    if (holder.isThisProgram) return "otra copia de Tarv (" + details + ")";
    return programOf(holder) + " (" + details + ")";
}

// Gives each WriteKind a noun phrase with its article, ready to be dropped into a list.
// waitingWrites substitutes a shorter phrase for openingCheck, but WritesGivenUp uses these
// phrases as they are.
std::string writeName(WriteKind write) {
    switch (write) {
        case WriteKind::commit: return "el commit";
        case WriteKind::amend: return "el commit corregido";
        case WriteKind::discard: return "el descarte";
        case WriteKind::undo: return "la acción de deshacer";
        case WriteKind::stash: return "el stash";
        case WriteKind::historyChange: return "el cambio del historial";
        case WriteKind::pull: return "el pull";
        case WriteKind::settleLeftovers: return "el arreglo de lo que una ejecución anterior dejó a medias";
        case WriteKind::openingCheck: return "la comprobación de la apertura";
    }
    // Reached only if the value matches no enumerator, since every listed case returns. A generic
    // noun keeps the message grammatical.
    return "la escritura";
}

std::string capitalized(std::string text) {
    // Uppercases only an ASCII a–z first byte. A first byte outside that range, such as the lead
    // byte of a UTF-8 accented letter, is left unchanged.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// El sujeto de una frase: "El commit", "El commit y el descarte", "La
// apertura", "La apertura, el commit y el descarte", "Terminar lo que una
// ejecución anterior dejó a medias".
std::string waitingWrites(const std::vector<WriteKind>& writes) {
    // With no write kinds recorded, a generic subject stands in. Callers treat it as singular
    // because the vector size is zero.
    if (writes.empty()) return "Una escritura tuya";
    // A lone settleLeftovers gets a whole infinitive clause in place of a noun phrase. When it is
    // mixed with other writes, it is listed through writeName like the rest.
    if (writes.size() == 1 && writes.front() == WriteKind::settleLeftovers) {
        return "Terminar lo que una ejecución anterior de Tarv dejó a medias";
    }
    std::vector<std::string> names;
    for (const WriteKind write : writes) {
        // openingCheck is shortened to "la apertura" here. For {openingCheck, commit, discard} the
        // result is "La apertura, el commit y el descarte".
        names.push_back(write == WriteKind::openingCheck ? std::string("la apertura") : writeName(write));
    }
    // The list is capitalised only after joining, so only the first item's article gains a
    // capital.
    return capitalized(listed(names));
}

// Picks a button label for whichever fix alternative is held. The static_assert in the last branch
// makes any new FailureFix alternative fail to compile until it gets its own label.
std::string fixLabel(const FailureFix& fix) {
    return std::visit(
        [](const auto& f) -> std::string {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, FailureFix::OpenURL>) {
                // OpenURL labels are chosen by substring of the URL. The SSH keys page is tested
                // before Git LFS, and any other URL is assumed to be an authorisation page.
                if (contains(f.url, "/settings/keys")) {
                    return "Abrir llaves SSH de GitHub";
                }
                if (contains(f.url, "git-lfs")) {
                    return "Instalar Git LFS";
                }
                return "Autorizar en GitHub";
            } else if constexpr (std::is_same_v<F, FailureFix::UseRemoteURL>) {
                // Shows the target remote URL itself, so the user sees where origin will point
                // before accepting the change.
                return "Cambiar el remoto a " + f.url;
            } else if constexpr (std::is_same_v<F, FailureFix::SignIn>) {
                return "Iniciar sesión con GitHub";
            } else if constexpr (std::is_same_v<F, FailureFix::Pull>) {
                return "Hacer Pull";
            } else if constexpr (std::is_same_v<F, FailureFix::PublishBranch>) {
                return "Publicar rama";
            } else {
                static_assert(std::is_same_v<F, FailureFix::Retry>);
                return "Reintentar";
            }
        },
        fix.value);
}

// Formats one keymap.json problem as a single line. As in fixLabel, the final static_assert forces
// a compile error if a new problem type is added without text.
std::string problemText(const KeymapProblem& problem) {
    return std::visit(
        [](const auto& p) -> std::string {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, KeymapProblem::UnsupportedVersion>) {
                // The message names version 1 as the highest version this build reads, so the
                // wording has to be kept in step with the keymap parser.
                return "versión " + decimal(p.version) + " no soportada (esta versión de Tarv lee hasta la 1)";
            } else if constexpr (std::is_same_v<P, KeymapProblem::UnknownCommand>) {
                return "«" + p.key + "» no es un comando (mira la lista de abajo)";
            } else if constexpr (std::is_same_v<P, KeymapProblem::InvalidKey>) {
                return p.command + ": «" + p.key + "» no es una tecla válida";
            } else if constexpr (std::is_same_v<P, KeymapProblem::ReservedKey>) {
                return p.command + ": «" + p.key + "» está reservada (navegación o ⌃Q)";
            } else {
                static_assert(std::is_same_v<P, KeymapProblem::DuplicateKey>);
                // A key bound to several commands lists every one of those commands, for example
                // "x está en varios comandos (stage, stash): se ignora".
                return p.key + " está en varios comandos (" + joined(p.commands, ", ") + "): se ignora";
            }
        },
        problem.value);
}

// One arm per case.
struct Spanish {
    // std::visit needs an overload it can call for every Text alternative. Adding an alternative
    // without a matching operator() here therefore breaks compilation of Text::spanish.
    std::string operator()(const Text::DoctorTitle& t) const {
        return "Tarv " + t.version + " · doctor";
    }
    std::string operator()(const Text::DoctorGit& t) const {
        // Doctor lines pad their label with spaces to a fixed width, so the values line up in a
        // column. The git, identity, ssh and terminal lines must keep the same padding.
        return "git          " + t.path + " · " + t.version;
    }
    std::string operator()(const Text::DoctorIdentity& t) const {
        return "identidad    " + t.name + " <" + t.email + ">";
    }
    std::string operator()(const Text::DoctorHelper& t) const {
        return "credenciales helper: " + t.helper;
    }
    std::string operator()(const Text::DoctorSSHKeys& t) const {
        return "ssh          el agente tiene " + decimal(t.count) + " llave(s)";
    }
    std::string operator()(const Text::DoctorTerminal& t) const {
        return "terminal     " + t.terminal;
    }
    std::string operator()(const Text::ProbeDeviceAttributes& t) const {
        return "identidad    DA1 = " + t.attributes;
    }
    std::string operator()(const Text::ProbeModeSupported& t) const {
        return t.mode + "  soportado";
    }
    std::string operator()(const Text::ProbeModeUnsupported& t) const {
        return t.mode + "  no soportado";
    }
    std::string operator()(const Text::ProbeModeNoAnswer& t) const {
        return t.mode + "  sin respuesta (el terminal no implementa DECRQM)";
    }
    std::string operator()(const Text::ProbeTrueColor& t) const {
        // kept is an optional bool with three outcomes. When it is absent the terminal never
        // answered. When it holds true the 24-bit colour was kept, and when it holds false the
        // terminal degraded or rejected it.
        if (!t.kept) {
            return "color 24-bit sin respuesta a DECRQSS (no se puede confirmar)";
        }
        return *t.kept ? "color 24-bit se conserva (DECRQSS)" : "color 24-bit el terminal lo degrada o lo rechaza";
    }
    std::string operator()(const Text::ProbeClick& t) const {
        return "ratón       clic recibido en " + decimal(t.x) + "," + decimal(t.y) + " con codificación " +
               t.encoding;
    }
    std::string operator()(const Text::ScrollProbePrompt& t) const {
        return "Desplaza con la rueda o el trackpad sobre esta ventana (" + decimal(t.seconds) +
               " s o cualquier tecla para terminar)…";
    }
    std::string operator()(const Text::ScrollProbeTotals& t) const {
        // The 250 ms figure in this text describes how gestures are split. It must match the
        // threshold used by the scroll probe that produces these totals.
        return decimal(t.events) + " eventos en " + decimal(t.gestures) + " gestos (pausa > 250 ms = gesto nuevo)";
    }
    std::string operator()(const Text::ScrollProbeGesture& t) const {
        return "gesto " + decimal(t.index) + ": " + decimal(t.events) + " eventos " + t.direction + " en " +
               decimal(t.milliseconds) + " ms · mayor pausa " + decimal(t.longestGap) + " ms";
    }
    std::string operator()(const Text::CommitButton& t) const {
        return "Commit " + Text::plural(t.count, "archivo", "archivos") + " a " + t.branch;
    }
    std::string operator()(const Text::AmendButton& t) const {
        return "Modificar commit en " + t.branch;
    }
    std::string operator()(const Text::ToastAmended& t) const {
        return "Commit modificado: " + t.summary;
    }
    std::string operator()(const Text::Raw& t) const {
        return t.text;
    }
    std::string operator()(const Text::KeyHelp& t) const {
        return Text::spanishKeyHelp(t.item);
    }
    std::string operator()(const Text::MergeIntoTitle& t) const {
        return "Fusionar en " + t.branch;
    }
    std::string operator()(const Text::MergePickerButton& t) const {
        return "Elegir una rama para fusionar en " + t.branch;
    }
    std::string operator()(const Text::ToastMerged& t) const {
        return "Se fusionó " + t.branch;
    }
    std::string operator()(const Text::MergeConflictsBody& t) const {
        return Text::plural(t.count, "archivo tiene", "archivos tienen") +
               " conflictos (marcados con !). Ábrelos en tu editor, resuelve las marcas <<<<<<<, y pulsa "
               "«Completar merge». También puedes abortar el merge desde la paleta (Ctrl+P).";
    }
    std::string operator()(const Text::OperationBanner& t) const {
        // git am has no entry of its own in operationTitle's wording here, so it gets an explicit
        // title. Every other operation uses the shared title.
        const std::string title = t.operation == RepositoryOperation::am ? std::string("Aplicando parches (git am)")
                                                                       : Text::operationTitle(t.operation);
        // Conflicts take priority over the other states. With none left, a merge still needs an
        // explicit completion step, while other operations are simply reported as conflict-free.
        if (t.conflicts != 0) {
            return title + " · " + Text::plural(t.conflicts, "conflicto", "conflictos");
        }
        if (t.operation == RepositoryOperation::merge) {
            return title + " · " + "listo para completar";
        }
        return title + " · " + "sin conflictos";
    }
    std::string operator()(const Text::OperationConflictsTitle& t) const {
        return Text::operationTitle(t.operation) + " con conflictos";
    }
    std::string operator()(const Text::OperationConflictsBody& t) const {
        return Text::plural(t.count, "archivo tiene", "archivos tienen") +
               " conflictos (marcados con !). Abre el menú del archivo (clic derecho) para quedarte con tu versión "
               "o con la suya, o resuélvelo en tu editor y márcalo como resuelto. Después pulsa «Continuar " +
               Text::operationName(t.operation) + "». También puedes abortar desde el banner.";
    }
    std::string operator()(const Text::ContinueOperationLabel& t) const {
        return "Continuar " + Text::operationName(t.operation);
    }
    std::string operator()(const Text::ToastReset& t) const {
        // Only soft reset keeps the changes staged. Every other ResetMode is reported as leaving
        // them unstaged, and all modes name the same pre-reset backup ref.
        if (t.mode == ResetMode::soft) {
            return "Movida a " + t.target + ", cambios preparados; respaldo: refs/tarv/backups/pre-reset";
        }
        return "Movida a " + t.target + ", cambios sin preparar; respaldo: refs/tarv/backups/pre-reset";
    }
    std::string operator()(const Text::ToastRebased& t) const {
        return "Rebase sobre " + t.onto + " completado";
    }
    std::string operator()(const Text::RebaseOntoTitle& t) const {
        return "Rebase de " + t.branch + " sobre…";
    }
    std::string operator()(const Text::RebasePickerButton& t) const {
        return "Hacer rebase de " + t.branch + " sobre otra rama";
    }
    std::string operator()(const Text::NewBranchFromCommit& t) const {
        return "Nueva rama desde el commit " + t.commit;
    }
    std::string operator()(const Text::CompleteMerge& t) const {
        return "Completar merge en " + t.branch;
    }
    std::string operator()(const Text::ConflictTitle& t) const {
        return "Conflicto " + decimal(t.index) + " de " + decimal(t.total);
    }
    std::string operator()(const Text::ConflictCurrentLabel& t) const {
        std::string label = "Cambio A · actual";
        // An empty name drops the parentheses entirely, so the label never ends in an empty "()".
        return t.name.empty() ? label : label + " (" + t.name + ")";
    }
    std::string operator()(const Text::ConflictIncomingLabel& t) const {
        std::string label = "Cambio B · entrante";
        return t.name.empty() ? label : label + " (" + t.name + ")";
    }
    std::string operator()(const Text::NewWorktreeWillBe& t) const {
        return "Se creará en " + t.path;
    }
    std::string operator()(const Text::ToastWorktreeCreated& t) const {
        return "Worktree creado en " + t.path;
    }
    std::string operator()(const Text::ToastWorktreeRemoved& t) const {
        return "Worktree eliminado: " + t.path;
    }
    std::string operator()(const Text::ToastRepositoriesMissing& t) const {
        // The names last: a long one is cut, never the words.
        if (t.paths.size() == 1) {
            // A single path gets a sentence asking the user to re-add the repository if it was
            // moved.
            return "Ya no está en su ruta, se quitó de la lista (agrégalo si lo moviste): " + t.paths.front();
        }
        // size_t is converted to a signed 64-bit value before formatting. An empty vector would
        // reach this branch and read "0 repositorios…".
        return decimal(static_cast<std::int64_t>(t.paths.size())) +
               " repositorios que ya no están en su ruta se quitaron de la lista: " + joined(t.paths, ", ");
    }
    std::string operator()(const Text::NewTagTitle& t) const {
        return "Nueva etiqueta en " + t.commit;
    }
    std::string operator()(const Text::ToastTagCreated& t) const {
        return "Etiqueta " + t.tag + " creada; se subirá con el próximo push";
    }
    std::string operator()(const Text::ToastTagDeleted& t) const {
        return "Etiqueta " + t.tag + " eliminada (respaldo en refs/tarv/backups/tags)";
    }
    std::string operator()(const Text::CredentialsUsername& t) const {
        // When the credential prompt carries no subject, a generic noun fills the gap. The SSH
        // prompts below fall back to "SSH" instead.
        return "Usuario para " + t.subject.value_or("el servidor");
    }
    std::string operator()(const Text::CredentialsPassword& t) const {
        return "Token o contraseña para " + t.subject.value_or("el servidor");
    }
    std::string operator()(const Text::CredentialsPassphrase& t) const {
        return "Frase de paso de la llave " + t.subject.value_or("SSH");
    }
    std::string operator()(const Text::CredentialsConfirm& t) const {
        return "¿Confiar en el servidor " + t.subject.value_or("SSH") + "? Verifica su huella antes de continuar.";
    }
    std::string operator()(const Text::CredentialsSshTitle& t) const {
        // The host is optional. Without it the sentence simply drops "a <host>".
        return t.host ? "La conexión SSH a " + *t.host + " pregunta" : "La conexión SSH pregunta";
    }
    std::string operator()(const Text::CredentialsSshAsks& t) const {
        return (t.host ? "La conexión SSH a " + *t.host : std::string("La conexión SSH")) +
               " pregunta, con las palabras de su servidor:";
    }
    std::string operator()(const Text::RemoteChangeBody& t) const {
        // The new URL always comes first; the old one follows only when known. A warning paragraph
        // is added when the new URL is on a different host.
        std::string text = "origin traerá de y enviará a\n" + t.to;
        if (t.from) text += "\nen lugar de\n" + *t.from;
        if (t.otherHost) {
            text += "\n\nLa nueva dirección está en otro servidor: " + *t.otherHost +
                    ". Todo lo que traigas y envíes irá allí. Cámbiala solo si confías en ese servidor.";
        }
        return text;
    }
    std::string operator()(const Text::UnsettledCommit& t) const {
        // Ningún intento de este usuario acaba los archivos de otro.
        if (t.otherUser) {
            // A commit left by another user is never finished from this account. The user is named
            // when known, and otherwise by numeric uid, for example "del uid 1001".
            const std::string who = t.otherUserName.empty() ? "del uid " + decimal(*t.otherUser) : "de " + t.otherUserName;
            return "Commit a medias " + who + ": se acaba cuando abra el repositorio en Tarv";
        }
        // With no live holders the commit is just waiting for a retry. The failure text is shown,
        // and the index-lock warning is added only when the lock file is present.
        if (t.holders.empty()) {
            return "Commit a medias sin acabar, se reintentará \u00B7 " + t.failure +
                   (t.indexLocked ? " \u00B7 hasta entonces git no puede escribir el índice" : "");
        }
        // Two strings are built in one pass. list holds readable holder names, and pids holds a
        // space-prefixed pid for each holder, ready to be pasted after "kill".
        std::string list;
        std::string pids;
        for (const auto& holder : t.holders) {
            list += (list.empty() ? "" : ", ") + holderName(holder);
            pids += " " + decimal(holder.pid);
        }
        // Singular and plural are chosen from the holder count. "terminarl" takes "o" or "os", so
        // pids 12 and 34 read "terminarlos ahora (kill 12 34)".
        return "Un commit que una ejecución anterior dejó a medias sigue retenido por " + list +
               ". Se completará en cuanto " +
               (t.holders.size() == 1 ? "ese proceso termine" : "esos procesos terminen") + "; terminarl" +
               (t.holders.size() == 1 ? "o" : "os") + " ahora (kill" + pids + ") lo permite ya." +
               (t.indexLocked ? " Hasta entonces .git/index.lock sigue ahí y git no puede escribir el índice." : "");
    }
    std::string operator()(const Text::ClearedCommitRecord&) const {
        return "Se limpió un commit anterior a medias: revisa el historial y lo preparado";
    }
    std::string operator()(const Text::OperationStillWorking& t) const {
        const std::string title = t.operation == RepositoryOperation::am ? std::string("Aplicando parches (git am)")
                                                                       : Text::operationTitle(t.operation);
        // An empty holder list still reports that git is working, just without naming anyone.
        if (t.holders.empty()) return title + " · git está trabajando en la operación";
        std::string list;
        for (const auto& holder : t.holders) list += (list.empty() ? "" : ", ") + holderName(holder);
        return title + " · git sigue trabajando en la operación: " + list;
    }
    std::string operator()(const Text::WriteTurnWaiting& t) const {
        // Verb agreement follows the number of writes and not the number of holders. An empty list
        // or a lone item both take "espera".
        const std::string who = waitingWrites(t.writes);
        const std::string waits = t.writes.size() > 1 ? " esperan" : " espera";
        // Empty holders are read as a process of another user, whose details are not available to
        // name.
        if (t.holders.empty()) return who + waits + ": un proceso de otro usuario está escribiendo en este repositorio";
        std::vector<std::string> names;
        // Each holder is named with turnHolderName, and "termine" or "terminen" agrees with the
        // holder count.
        for (const auto& holder : t.holders) names.push_back(turnHolderName(holder));
        return who + waits + " a que " + listed(names) + (t.holders.size() > 1 ? " terminen" : " termine") +
               " de escribir en este repositorio";
    }
    std::string operator()(const Text::WritesGivenUp& t) const {
        std::vector<std::string> names;
        for (const WriteKind write : t.writes) names.push_back(writeName(write));
        // Unlike waitingWrites, openingCheck keeps its long writeName phrase here. An empty list
        // falls back to a singular generic subject.
        const std::string what =
            names.empty() ? std::string("La escritura que esperaba") : capitalized(listed(names)) + " en espera";
        const std::string was = names.size() > 1 ? " se abandonaron" : " se abandonó";
        // left, when present, names what the user was leaving when the writes were dropped.
        // Otherwise the message just says nothing was done.
        if (t.left) return what + was + " sin hacer nada al dejar " + *t.left;
        return what + was + ": no se hizo nada";
    }
    std::string operator()(const Text::DeleteBranchRefused& t) const {
        // There are two refusals. Either the branch is not fully merged into the named branch, or
        // it moved since it was read, in which case nothing was lost.
        if (t.unmergedInto) {
            return "La rama «" + t.branch + "» no se ha eliminado: no está fusionada del todo en " + *t.unmergedInto;
        }
        return "La rama «" + t.branch +
               "» no se ha eliminado: se movió después de leerla. No se ha perdido nada; vuelve a mirarla antes de "
               "eliminarla.";
    }
    std::string operator()(const Text::Hint& t) const {
        return Text::spanishHint(t.item);
    }
    std::string operator()(const Text::TerminalTooSmall& t) const {
        return "Terminal muy pequeña. Necesito al menos " + decimal(t.width) + "×" + decimal(t.height) + ".";
    }
    std::string operator()(const Text::BranchStatus& t) const {
        if (t.changes == 0) {
            return t.branch;
        }
        return t.branch + " · " + Text::plural(t.changes, "cambio", "cambios");
    }
    std::string operator()(const Text::CoAuthorsLine& t) const {
        return "Coautores: " + joined(t.coAuthors, ", ");
    }
    std::string operator()(const Text::Command& t) const {
        return Text::spanishCommand(t.command);
    }
    std::string operator()(const Text::RemoteFailure& t) const {
        return Text::spanishFailure(t.failure);
    }
    std::string operator()(const Text::FailureFix& t) const {
        return fixLabel(t.fix);
    }
    std::string operator()(const Text::ToastRemoteChanged& t) const {
        return "Remoto actualizado: " + t.url;
    }
    std::string operator()(const Text::TabChanges& t) const {
        // Zero, and any negative count, shows the bare tab name without a number.
        if (t.count < 1) {
            return "Cambios";
        }
        return "Cambios " + decimal(t.count);
    }
    std::string operator()(const Text::ChangedFiles& t) const {
        return Text::plural(t.count, "archivo cambiado", "archivos cambiados");
    }
    std::string operator()(const Text::FilesChangedCount& t) const {
        return Text::plural(t.count, "archivo cambiado", "archivos cambiados");
    }
    std::string operator()(const Text::SignInInstructions& t) const {
        return "Abre " + t.url + " en el navegador e introduce este código:";
    }
    std::string operator()(const Text::SignedInAs& t) const {
        return "Conectado como @" + t.login;
    }
    std::string operator()(const Text::ToastSignedIn& t) const {
        return "Sesión iniciada como @" + t.login;
    }
    std::string operator()(const Text::ToastPullRequestCheckedOut& t) const {
        return "Cambiado a la rama del PR: " + t.branch;
    }
    std::string operator()(const Text::HostingNetwork& t) const {
        return "No se pudo conectar con GitHub: " + t.message;
    }
    std::string operator()(const Text::HostingForbidden& t) const {
        std::string text =
            "Sin permiso: instala la app de GitHub de Tarv en esta cuenta u organización y dale acceso al "
            "repositorio.";
        // GitHub's own message, when non-empty, is appended in parentheses after Tarv's
        // instructions. The same pattern is used in PublishForbidden.
        return t.message.empty() ? text : text + " (GitHub: " + t.message + ")";
    }
    std::string operator()(const Text::PublishForbidden& t) const {
        std::string text =
            "GitHub no dejó crear el repo: la app necesita el permiso Administration (lectura y escritura), "
            "aceptado en su instalación, e instalarse en tu cuenta con «All repositories». Luego cierra e inicia "
            "sesión de nuevo.";
        return t.message.empty() ? text : text + " (GitHub: " + t.message + ")";
    }
    std::string operator()(const Text::HostingHTTP& t) const {
        return "GitHub respondió " + decimal(t.status) + ": " + t.message;
    }
    std::string operator()(const Text::RenameBranchTitle& t) const {
        return "Renombrar la rama " + t.branch;
    }
    std::string operator()(const Text::DeleteBranchTitle& t) const {
        return "Eliminar la rama " + t.branch;
    }
    std::string operator()(const Text::DeleteBranchBody& t) const {
        // When keptIn is not supplied, the backup ref shown is the one BackupNames::deletedBranch
        // derives from the branch name.
        return "Se eliminará la rama local «" + t.branch +
               "». Su último commit queda guardado en " + t.keptIn.value_or(BackupNames::deletedBranch(t.branch)) +
               " por si necesitas recuperarla.";
    }
    std::string operator()(const Text::DeleteBranchForceBody& t) const {
        if (t.heldBy) {
            // If the branch is reported unmerged into nothing, or into HEAD, it is described as
            // "la rama actual". Otherwise the named branch is used.
            const std::string into = !t.unmergedInto || *t.unmergedInto == "HEAD" ? std::string("la rama actual")
                                                                                  : *t.unmergedInto;
            return "La rama «" + t.branch + "» no está fusionada en " + into + ", pero sus commits están en " +
                   *t.heldBy + ". Su último commit queda guardado también en " +
                   t.keptIn.value_or(BackupNames::deletedBranch(t.branch)) + ". ¿Eliminarla de todos modos?";
        }
        // Without heldBy, no other branch holds the commits, so the warning stresses that they may
        // disappear from the visible history.
        return "La rama «" + t.branch +
               "» tiene commits que no están en ninguna otra rama. Si la eliminas pueden perderse de tu historial "
               "visible (quedan guardados en " +
               t.keptIn.value_or(BackupNames::deletedBranch(t.branch)) + "). ¿Eliminarla de todos modos?";
    }
    std::string operator()(const Text::ToastBranchRenamed& t) const {
        return "Rama renombrada a " + t.branch;
    }
    std::string operator()(const Text::ToastBranchDeleted& t) const {
        // The backup's name holds the branch's.
        if (t.keptIn) return "Rama eliminada, respaldo: " + *t.keptIn;
        return "Rama " + t.branch + " eliminada";
    }
    std::string operator()(const Text::NewBranchWillBe& t) const {
        return "Se creará: " + t.name;
    }
    std::string operator()(const Text::DiscardBody& t) const {
        return Text::plural(t.count, "archivo", "archivos") + ". Se guarda una copia recuperable; pulsa u para deshacer.";
    }
    std::string operator()(const Text::ToastCommitted& t) const {
        return "Commit creado: " + t.summary;
    }
    std::string operator()(const Text::ToastPublished& t) const {
        return "Rama " + t.branch + " publicada";
    }
    std::string operator()(const Text::ToastBranchSwitched& t) const {
        return "Ahora estás en " + t.branch;
    }
    std::string operator()(const Text::ToastBranchCreated& t) const {
        return "Rama " + t.branch + " creada";
    }
    std::string operator()(const Text::OnboardingGitTooOld& t) const {
        return "Tu git (" + t.found + ") es anterior a la versión mínima recomendada (" + t.minimum +
               "). Puedes continuar, pero actualiza con: sudo apt install git";
    }
    std::string operator()(const Text::NotARepository& t) const {
        return t.path + " no es un repositorio git";
    }
    std::string operator()(const Text::GitFolderWithoutWorkingTree& t) const {
        return t.path + " es una carpeta de git sin árbol de trabajo";
    }
    std::string operator()(const Text::DoctorGitFailing& t) const {
        return "git          " + t.path + " falla nada más arrancar: " + t.said;
    }
    std::string operator()(const Text::FilterHidesChanges& t) const {
        return Text::plural(t.count, "archivo cambiado oculto", "archivos cambiados ocultos") + " por el filtro \u00AB" +
               t.filter + "\u00BB";
    }
    std::string operator()(const Text::FilterClearHint& t) const {
        // The shortcut key is optional. Without one, the hint only tells the user to clear the
        // filter.
        if (t.key) return "Pulsa " + *t.key + " y borra el filtro para ver todos los archivos.";
        return "Borra el filtro para ver todos los archivos.";
    }
    std::string operator()(const Text::CredentialsSshHostKeyAsks& t) const {
        // The host suffix is built as a std::string on both branches of the conditional, so the
        // ternary has a single type to concatenate.
        return "ssh pregunta, en este equipo, antes de conectar" + (t.host ? " con " + *t.host : std::string()) + ":";
    }
    std::string operator()(const Text::CredentialsSshKeyPassphrase& t) const {
        return "ssh pide la frase de paso que desbloquea " + (t.key ? "la llave " + *t.key : std::string("una llave")) +
               " en este equipo; no se envía al servidor:";
    }
    std::string operator()(const Text::SecretNotStored& t) const {
        return "El llavero no guardó el secreto" + (t.message.empty() ? std::string() : ": " + t.message);
    }
    static std::string registryReason(const RegistryFailure& failure) {
        using Reason = RegistryFailure::Reason;
        // Each registry failure reason is turned into a clause placed inside parentheses by
        // RepositoryListNotSaved.
        switch (failure.reason) {
            case Reason::lockHeld:
                // lockHeld names the holding pid when it is known, and falls back to an anonymous
                // process otherwise.
                return failure.holder ? "su bloqueo lo tiene el proceso " + decimal(*failure.holder)
                                      : std::string("su bloqueo lo tiene otro proceso");
            case Reason::lockRefused:
                return "su archivo de bloqueo " + failure.detail + " no es un archivo normal tuyo con un solo enlace";
            case Reason::noSpace: return "no queda espacio en " + failure.detail;
            case Reason::readOnly: return failure.detail + " es de solo lectura";
            case Reason::other: return failure.detail;
        }
        // Reached only for a reason value outside the listed enumerators. The raw detail is then
        // shown.
        return failure.detail;
    }
    std::string operator()(const Text::RepositoryListNotSaved& t) const {
        // The reason clause is optional and becomes empty when no failure was recorded.
        const std::string why = t.failure ? " (" + registryReason(*t.failure) + ")" : std::string();
        // At quit there is no later save to retry, so the changes are lost. Otherwise this copy
        // keeps them and writes them on the next save.
        if (t.atQuit) {
            return "La lista de repositorios no se guardó" + why + ": los cambios de esta sesión en ella se pierden";
        }
        return "La lista de repositorios no se guardó" + why +
               ": esta copia conserva tus cambios y los guarda con el siguiente";
    }
    std::string operator()(const Text::RepositoryListKeptAside& t) const {
        return "La lista de repositorios no se pudo leer: se apartó como " + t.path +
               " y se escribió de nuevo con la lista de esta copia";
    }
    std::string operator()(const Text::AsideCopyOf& t) const {
        return t.origin ? "copia de " + *t.origin : "copia de origen desconocido";
    }
    std::string operator()(const Text::AsideCopyKept& t) const {
        if (!t.origin) return "Una copia que guardó un descarte o un deshacer interrumpido; no se sabe de dónde viene";
        return "Una copia de " + *t.origin + " que guardó un descarte o un deshacer interrumpido";
    }
    std::string operator()(const Text::KeymapNotice& t) const {
        // One problem is special-cased to get singular nouns and verbs.
        if (t.problems == 1) {
            return "keymap.json: 1 atajo no se aplicó · tarv keymap para ver por qué";
        }
        return "keymap.json: " + decimal(t.problems) + " atajos no se aplicaron · tarv keymap para ver por qué";
    }
    std::string operator()(const Text::KeymapMalformed& t) const {
        return t.path + " no es JSON válido (se usan los atajos por defecto)";
    }
    std::string operator()(const Text::KeymapProblem& t) const {
        return problemText(t.problem);
    }
    std::string operator()(const Text::KeymapFile& t) const {
        if (t.exists) {
            return "Atajos personalizados: " + t.path;
        }
        return "Sin atajos personalizados (crea " + t.path + " para cambiarlos)";
    }
    std::string operator()(const Text::GalleryHint& t) const {
        return "Galería " + decimal(t.page) + "/" + decimal(t.count) + " · " + t.title +
               " · ←→ página · t tema · i ocultar · q salir";
    }
    std::string operator()(const Text::ToastPublishedRepository& t) const {
        // webHost is wrapped in std::string so that the concatenation chain starts with a
        // std::string.
        return "Publicado en " + std::string(HostingDefaults::webHost) + "/" + t.fullName;
    }
    std::string operator()(const Text::ToastIgnored& t) const {
        return "Agregado al .gitignore: " + t.path;
    }
    std::string operator()(const Text::ToastIgnoredUntracked& t) const {
        return "Agregado al .gitignore y retirado del seguimiento: " + t.path;
    }
    std::string operator()(const Text::SyncFetch& t) const {
        return "Fetch " + t.remote;
    }
    std::string operator()(const Text::SyncPull& t) const {
        return "Pull " + t.remote;
    }
    std::string operator()(const Text::SyncPush& t) const {
        return "Push " + t.remote;
    }
    std::string operator()(const Text::SyncPublishBranchHint& t) const {
        return "Sube esta rama a " + t.remote;
    }
    std::string operator()(const Text::SyncLastFetched& t) const {
        return "Última vez: " + Text::spanishRelative(t.time);
    }
    std::string operator()(const Text::SyncCommitsToPull& t) const {
        // Exactly one commit takes the singular. Zero and every other count use the plural form,
        // as in SyncCommitsToPush.
        if (t.count == 1) {
            return "1 commit por bajar";
        }
        return decimal(t.count) + " commits por bajar";
    }
    std::string operator()(const Text::SyncCommitsToPush& t) const {
        if (t.count == 1) {
            return "1 commit por subir";
        }
        return decimal(t.count) + " commits por subir";
    }
    std::string operator()(const Text::Relative& t) const {
        return Text::spanishRelative(t.time);
    }
    // Plain messages carry no fields. Their Spanish text comes from the detail lookup and is
    // copied into a std::string.
    std::string operator()(Text::Plain plain) const {
        return std::string(detail::spanishPlainText(plain));
    }
};

}  // namespace

// Dispatches on the held alternative with a fresh stateless Spanish visitor. The visitor keeps
// nothing between calls.
std::string Text::spanish() const {
    return std::visit(Spanish{}, value);
}

// Formats a relative time for the sync panel and the Relative message. Minutes, hours, months and
// years get a singular form for a count of 1.
std::string Text::spanishRelative(const RelativeTime& time) {
    return std::visit(
        [](const auto& r) -> std::string {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, RelativeTime::Minutes>) {
                return r.count == 1 ? "hace 1 minuto" : "hace " + decimal(r.count) + " minutos";
            } else if constexpr (std::is_same_v<R, RelativeTime::Hours>) {
                return r.count == 1 ? "hace 1 hora" : "hace " + decimal(r.count) + " horas";
            } else if constexpr (std::is_same_v<R, RelativeTime::Days>) {
                return "hace " + decimal(r.count) + " días";
            } else if constexpr (std::is_same_v<R, RelativeTime::Months>) {
                return r.count == 1 ? "hace 1 mes" : "hace " + decimal(r.count) + " meses";
            } else if constexpr (std::is_same_v<R, RelativeTime::Years>) {
                return r.count == 1 ? "hace 1 año" : "hace " + decimal(r.count) + " años";
            } else if constexpr (std::is_same_v<R, RelativeTime::JustNow>) {
                return "justo ahora";
            } else {
                // Yesterday is the final alternative. The static_assert stops the build if another
                // RelativeTime type is added without a branch.
                static_assert(std::is_same_v<R, RelativeTime::Yesterday>);
                return "ayer";
            }
        },
        time.value);
}

}  // namespace tarv::core
