#pragma once

#include <string_view>

// The refusals of the write commands, shown to the user as they are, in
// Spanish or in English after the interface's language. A refusal is thrown
// as GitError::invalidArgument before git runs; texts ending in a blank get
// the offending value appended.
namespace tarv::engine::WriteMessages {

// One refusal text in both languages.
struct Refusal {
    std::string_view spanish;
    std::string_view english;
};

inline constexpr Refusal emptySelection{"No hay archivos incluidos en el commit", "No files are included in the commit"};
inline constexpr Refusal emptySummary{"El resumen del commit es obligatorio", "The commit summary is required"};
inline constexpr Refusal invalidRevision{"Revisión inválida: ", "Invalid revision: "};
inline constexpr Refusal deletingCurrentBranch{"No se puede eliminar la rama en la que estás",
                                               "The branch you are on cannot be deleted"};
inline constexpr Refusal invalidBranchName{"Nombre de rama inválido: ", "Invalid branch name: "};
inline constexpr Refusal invalidTagName{"Nombre de etiqueta inválido: ", "Invalid tag name: "};
// Another program began a merge after the commit looked for one and before
// it locked the index: git would record a merge of the selection alone.
inline constexpr Refusal mergeBeganMeanwhile{
    "Otro programa empezó un merge justo antes del commit: no se ha tocado nada",
    "Another program began a merge just before the commit: nothing was touched"};
inline constexpr Refusal nothingToAmend{"No hay ningún commit que modificar", "There is no commit to amend"};
inline constexpr Refusal nothingToStash{"No hay cambios que guardar", "There are no changes to stash"};
inline constexpr Refusal noOperationInProgress{"No hay ninguna operación en curso", "No operation is in progress"};
// A continue whose step would be empty is a skip, and git's skip resets the
// files: edits not staged for the operation would be lost, so it refuses as
// git's own continue does.
inline constexpr Refusal unstagedBeforeSkip{
    "Hay cambios sin preparar que no son parte de la operación: guárdalos en un stash o descártalos antes de "
    "continuar",
    "There are unstaged changes that are not part of the operation: stash or discard them before continuing"};
inline constexpr Refusal nothingToUndo{"No hay commits que deshacer", "There are no commits to undo"};
inline constexpr Refusal commitNotOnBranch{"El commit no está en la rama actual",
                                           "The commit is not on the current branch"};
inline constexpr Refusal alreadyNewest{"Ya es el commit más reciente", "It is already the newest commit"};
inline constexpr Refusal firstCommit{"Es el primer commit: no tiene uno anterior",
                                     "It is the first commit: there is none before it"};
inline constexpr Refusal uncommittedChanges{"Guarda o descarta tus cambios antes de reescribir el historial",
                                            "Save or discard your changes before rewriting history"};
inline constexpr Refusal alreadyPushed{"Ese commit ya se subió: reescribirlo obligaría a forzar el push",
                                       "That commit was already pushed: rewriting it would need a force push"};
inline constexpr Refusal mergeInRange{"Hay commits de merge en medio: no se puede reescribir con seguridad",
                                      "There are merge commits in between: it cannot be rewritten safely"};
inline constexpr Refusal invalidScriptFolder{"Carpeta temporal inválida: ", "Invalid temporary folder: "};
inline constexpr Refusal invalidRemote{"Remoto inválido: ", "Invalid remote: "};
// HEAD names no branch to push to: git would be asked for refs/heads/HEAD.
inline constexpr Refusal pushWithoutBranch{"No hay ninguna rama activa: no hay nada que subir",
                                           "No branch is checked out: there is nothing to push"};
inline constexpr Refusal invalidPullRequestNumber{"Número de PR inválido: ", "Invalid PR number: "};
inline constexpr Refusal undoPublished{"Ese commit ya se subió; no se puede deshacer desde aquí",
                                       "That commit was already pushed; it cannot be undone here"};
inline constexpr Refusal undoMerge{"Es un commit de merge; no se puede deshacer desde aquí",
                                   "It is a merge commit; it cannot be undone here"};
inline constexpr Refusal undoShallow{
    "El commit anterior no está en este clon (historial superficial o injertado): deshacerlo vaciaría la rama; "
    "no se ha tocado nada",
    "The commit before it is not in this clone (shallow or grafted history): undoing it would empty the branch; "
    "nothing was touched"};
inline constexpr Refusal undoDetachedFirst{
    "Es el primer commit y no estás en ninguna rama: no hay adónde volver",
    "It is the first commit and you are on no branch: there is nothing to go back to"};

// A commit that finds the user's index.lock belonging to a commit an
// earlier run left unfinished: still held by processes (their ids and
// commands go between), or whose settling failed (the reason goes between).
inline constexpr Refusal leftoverCommitHeld{
    "index.lock pertenece a un commit que una ejecución anterior dejó a medias y que aún retiene ",
    "index.lock belongs to a commit an earlier run left unfinished, still held by "};
inline constexpr Refusal leftoverCommitHeldAfter{
    ". En cuanto termine, ese commit se completa y el tuyo puede seguir; terminarlo ahora (kill) lo permite ya. "
    "No se ha tocado nada.",
    ". Once it ends, that commit is completed and yours can go on; ending it now (kill) allows it at once. "
    "Nothing was touched."};
inline constexpr Refusal leftoverCommitFailed{
    "index.lock pertenece a un commit que una ejecución anterior dejó a medias, y no se pudo acabar: ",
    "index.lock belongs to a commit an earlier run left half-done, and it could not be finished: "};
inline constexpr Refusal leftoverCommitFailedAfter{
    ". index.lock sigue ahí hasta que se acabe, y se vuelve a intentar en el próximo commit o al abrir el "
    "repositorio. No se ha tocado nada.",
    ". index.lock stays until it is finished, which is tried again at the next commit or opening. "
    "Nothing was touched."};
// What stood in the way of finishing a commit (by the program, git's
// keeper or a later run), naming the file relative to the repository: the
// file, then the system's or git's words, go between.
inline constexpr Refusal recordUnwritable{
    "No se hizo el commit: no se pudo escribir el archivo que Tarv guarda para acabarlo en '",
    "The commit was not made: the file Tarv keeps to finish it could not be written at '"};
inline constexpr Refusal recordTooLarge{
    "No se hizo el commit: lo que tienes preparado fuera de él es demasiado para guardarlo aparte (más de 32 MiB)",
    "The commit was not made: what you staged outside it is too large to keep aside (over 32 MiB)"};
inline constexpr Refusal recordUnreadable{"el archivo que Tarv guarda para acabarlo, '",
                                          "the file Tarv keeps to finish it, '"};
inline constexpr Refusal recordUnreadableAfter{"', no se puede leer", "', cannot be read"};
inline constexpr Refusal outcomeMissing{"no se sabe si se hizo: otro proceso lo acabó y no lo dejó anotado en '",
                                        "whether it was made cannot be told: another process finished it and "
                                        "left no note of it at '"};
inline constexpr Refusal outcomeUnwritable{"no se pudo anotar si se hizo en '",
                                           "whether it was made could not be noted at '"};
inline constexpr Refusal indexNotBuilt{"git no pudo preparar el índice nuevo en '",
                                       "git could not prepare the new index at '"};
inline constexpr Refusal indexNotReplaced{"no se pudo poner el índice nuevo en '",
                                          "the new index could not be put in place at '"};
// The program's own finishing of its commit failed (the reason goes
// between): everything stays for the next commit or opening.
inline constexpr Refusal commitNotFinished{"No se pudo acabar el commit: ", "The commit could not be finished: "};
inline constexpr Refusal commitNotFinishedAfter{
    ". index.lock sigue ahí hasta entonces; se acaba en el próximo commit o al abrir el repositorio.",
    ". index.lock stays until then; it is finished at the next commit or opening."};
// The same for a write of the index alone (a discard, the undo of one).
inline constexpr Refusal indexNotFinished{"No se pudo acabar de escribir el índice: ",
                                         "The index could not be finished: "};
inline constexpr Refusal indexNotFinishedAfter{
    ". index.lock sigue ahí hasta entonces; se acaba en la próxima escritura o al abrir el repositorio.",
    ". index.lock stays until then; it is finished at the next write or opening."};
// A commit git made on another tip than the one the commit was built on
// (something that takes no index lock moved the branch meanwhile): the
// commit stays; the tip it was built on is kept under a backup ref. Pieces:
// made + new tip + instead + built-on tip + kept + ref + review.
inline constexpr Refusal movedMade{"Se hizo el commit, pero la rama se movió mientras git lo hacía: quedó encima de ",
                                   "The commit was made, but the branch moved while git made it: it went on top of "};
inline constexpr Refusal movedInstead{" en vez de ", " instead of "};
inline constexpr Refusal movedKept{", con los archivos tal como estaban en ese. Ese commit se guarda en ",
                                   ", with the files as they were in that one. That commit is kept as "};
inline constexpr Refusal movedReview{". Revisa el commit: puede deshacer lo que trajo el movimiento.",
                                     ". Review the commit: it may undo what the move brought."};

// An amend git made on another commit than the one whose message it loaded
// (something that takes no index lock moved the branch before git read
// HEAD): the amend stays; the commit it replaced is kept under a backup
// ref. Pieces: made + replaced + notLoaded + loaded + kept + ref + sitsOn +
// parents + review; where the reflog does not tell what was replaced:
// made + unknown + loaded + sitsOn (after ")") + parents + lookInReflog.
// A parent that is the loaded commit is said as amendTheLoaded, never by its
// id a second time.
inline constexpr Refusal amendMovedMade{"Se modificó el commit, pero la rama se movió antes de que git empezara: ",
                                        "The commit was amended, but the branch moved before git began: "};
inline constexpr Refusal amendReplaced{"git reemplazó ", "git replaced "};
inline constexpr Refusal amendNotLoaded{", no el commit cuyo mensaje se cargó (",
                                        ", not the commit whose message was loaded ("};
inline constexpr Refusal amendKept{"). El reemplazado se guarda en ", "). The replaced one is kept as "};
inline constexpr Refusal amendSitsOn{", y el commit modificado queda sobre ", ", and the amended commit now sits on "};
inline constexpr Refusal amendTheLoaded{"el commit cargado", "the loaded commit"};
inline constexpr Refusal amendParentsJoin{" y ", " and "};
inline constexpr Refusal amendReview{
    ". Se hizo con los archivos del commit cargado y los cambios elegidos: revísalo.",
    ". It was made from the loaded commit's files with the chosen changes: review it."};
inline constexpr Refusal amendUnknown{"git no reemplazó el commit cuyo mensaje se cargó (",
                                      "git did not replace the commit whose message was loaded ("};
inline constexpr Refusal amendLookInReflog{
    ". Lo que reemplazó no se pudo leer del reflog de la rama: búscalo allí (git reflog) o entre los commits "
    "inalcanzables (git fsck --lost-found).",
    ". What it replaced could not be read from the branch's reflog: look for it there (git reflog) or among "
    "unreachable commits (git fsck --lost-found)."};

// "el proceso 12 (git gc --auto)" / "process 12 (git gc --auto)"; more
// than one joined by ", ".
inline constexpr Refusal holderProcess{"el proceso ", "process "};

// A write that finds the user's index.lock and waited for it in vain:
// held by processes (named between the pieces), or held by none, so that a
// program that ended left it (its path goes between the pieces).
inline constexpr Refusal indexLockHeld{"index.lock está retenido por ", "index.lock is held by "};
inline constexpr Refusal indexLockHeldAfter{
    ", que está escribiendo en el índice. No se ha tocado nada; vuelve a intentarlo cuando termine.",
    ", which is writing the index. Nothing was touched; try again once it ends."};
inline constexpr Refusal indexLockLeft{
    "index.lock está en la carpeta de git pero ningún proceso lo tiene abierto: lo dejó un programa que terminó "
    "(un git que falló o se cerró a la fuerza). No se ha tocado nada. Si ningún git trabaja en este repositorio, "
    "borra ",
    "index.lock is in the git folder but no process has it open: a program that ended (a git that crashed or was "
    "killed) left it. Nothing was touched. If no git is working in this repository, remove "};
// A git refused a write on an index.lock that no process holds and that is
// gone by now: its git ended meanwhile.
inline constexpr Refusal indexLockGone{
    "Otro git tenía index.lock y ya terminó. No se ha tocado nada; vuelve a intentarlo.",
    "Another git held index.lock and has ended since. Nothing was touched; try again."};
// The write turn's file refused ("… '<path>'" + one of the reasons below):
// nothing was written.
inline constexpr Refusal turnRefused{"No se puede tomar el turno de escritura del repositorio: '",
                                     "The write turn of this repository cannot be taken: '"};
inline constexpr Refusal turnIsLink{"' es un enlace simbólico. No se ha escrito nada.",
                                    "' is a symbolic link. Nothing was written."};
inline constexpr Refusal turnNotRegular{"' no es un archivo normal. No se ha escrito nada.",
                                        "' is not a regular file. Nothing was written."};
inline constexpr Refusal turnUnopenable{"' no se puede abrir ni crear. No se ha escrito nada. Motivo: ",
                                        "' cannot be opened or made. Nothing was written. Reason: "};
inline constexpr Refusal turnUnlockable{
    "' está en un sistema de archivos que no permite bloquearlo. No se ha escrito nada: sin el turno, otra "
    "copia de Tarv podría escribir a la vez. Motivo: ",
    "' is on a file system that does not let it be locked. Nothing was written: without the turn another copy "
    "of Tarv could write at the same time. Reason: "};

// A commit whose git was ended by a signal (its keeper killed, say) before
// the commit was made; the signal's name follows.
inline constexpr Refusal endedBeforeCommit{
    "git terminó por una señal antes de hacer el commit; no se ha hecho ningún commit (señal ",
    "git was ended by a signal before the commit was made; nothing was committed (signal "};
inline constexpr Refusal endedBeforeCommitAfter{")", ")"};
// A stash push whose git was ended by a signal after it had stored the
// stash: the signal's name goes between the two.
inline constexpr Refusal stashStoredBeforeEnd{"El stash se guardó, pero git se detuvo antes de acabar (señal ",
                                              "The stash was saved, but git was stopped before it finished (signal "};
inline constexpr Refusal stashStoredAfter{
    "). Tus cambios están en la lista de stashes; algunos pueden seguir en el árbol de trabajo.",
    "). Your changes are in the stash list; some may still be in the working tree."};
inline constexpr Refusal indexLockLeftAfter{" y vuelve a intentarlo.", " and try again."};
// index.lock that no process has open while a git works in this repository
// (a `git commit` whose pre-commit hook runs has closed it meanwhile):
// "…" + the gits + "…" + the lock's path + "…".
inline constexpr Refusal indexLockGitRunning{
    "index.lock está en la carpeta de git y ningún proceso lo tiene abierto, pero un git trabaja en este "
    "repositorio (",
    "index.lock is in the git folder and no process has it open, but a git is working in this repository ("};
inline constexpr Refusal indexLockGitRunningMiddle{
    "): puede estar ejecutando un hook, y escribirá el índice cuando el hook termine. No se ha tocado nada; vuelve "
    "a intentarlo cuando termine. Borra ",
    "): it may be running a hook, and will write the index when the hook ends. Nothing was touched; try again "
    "once it ends. Remove "};
inline constexpr Refusal indexLockGitRunningAfter{" solo si ningún git trabaja en este repositorio.",
                                                  " only if no git is working in this repository."};

// What changed since the screen showed HEAD; the write refuses and touches
// nothing. "La rama " + name + " se movió: la pantalla mostraba " + id +
// " y ahora está en " + id + ". No se ha tocado nada."
inline constexpr Refusal headBranchPrefix{"La rama ", "The branch "};
inline constexpr Refusal headDetached{"HEAD (sin rama)", "HEAD (no branch)"};
inline constexpr Refusal headNoCommit{"ningún commit", "no commit"};
inline constexpr Refusal headMovedShowed{" se movió: la pantalla mostraba ", " moved: the screen showed "};
inline constexpr Refusal headMovedNow{" y ahora está en ", " and now it is at "};
inline constexpr Refusal headSwitchedShowed{"Ya no estás donde mostraba la pantalla: mostraba ",
                                            "You are no longer where the screen showed: it showed "};
inline constexpr Refusal headSwitchedNow{" y ahora estás en ", " and now you are on "};
inline constexpr Refusal nothingTouched{". No se ha tocado nada.", ". Nothing was touched."};
// An amend whose loaded commit is no longer HEAD: "The amend was not made:
// it loaded the message of " + id, then where HEAD is now (the same branch:
// amendBranchNow + name + amendIsNowAt + id; detached: amendHeadNowAt + id;
// another branch: amendLoadedOn + name + amendSwitchedNow + name +
// amendSwitchedAt + id), then the ways on: amendWaysOn + the palette's
// command to cancel + amendWaysAgain + its command to amend + amendWaysAfter
// (the amend command is offered once amending is cancelled); where HEAD
// has no commit, only the cancel: amendWaysOn + it + amendWaysCancelOnly.
inline constexpr Refusal amendNotMade{"No se modificó el commit: se había cargado el mensaje de ",
                                      "The amend was not made: it loaded the message of "};
inline constexpr Refusal amendBranchNow{", y la rama ", ", and the branch "};
inline constexpr Refusal amendIsNowAt{" ahora está en ", " is now at "};
inline constexpr Refusal amendHeadNowAt{", y HEAD ahora está en ", ", and HEAD is now at "};
inline constexpr Refusal amendLoadedOn{" en ", " on "};
inline constexpr Refusal amendSwitchedNow{", y ahora estás en ", ", and you are now on "};
inline constexpr Refusal amendSwitchedAt{", en ", " at "};
inline constexpr Refusal amendWaysOn{". No se ha tocado nada. Para seguir, cancela la modificación (\u00AB",
                                     ". Nothing was touched. To go on, cancel amending (\u201C"};
inline constexpr Refusal amendWaysAgain{"\u00BB en la paleta de comandos) y luego vuelve a modificar (\u00AB",
                                        "\u201D in the command palette), then amend again (\u201C"};
// Where HEAD now has no commit there is nothing to amend again.
inline constexpr Refusal amendWaysCancelOnly{"\u00BB en la paleta de comandos).",
                                             "\u201D in the command palette)."};
inline constexpr Refusal amendWaysAfter{"\u00BB) para cargar el mensaje del commit donde está ahora.",
                                        "\u201D) to load the message of the commit it is at now."};
// A stash whose apply met conflicts (its count of files and the first of
// them follow): the files are left conflicted to resolve on the screen, and
// the stash stays in the list.
inline constexpr Refusal stashConflictsOne{"El stash se aplicó con conflictos en 1 archivo (",
                                           "The stash was applied with conflicts in 1 file ("};
inline constexpr Refusal stashConflictsMany{"El stash se aplicó con conflictos en ",
                                            "The stash was applied with conflicts in "};
inline constexpr Refusal stashConflictsFiles{" archivos (", " files ("};
inline constexpr Refusal stashConflictsMore{" y ", " and "};
inline constexpr Refusal stashConflictsMoreAfter{" más", " more"};
inline constexpr Refusal stashConflictsAfter{
    "). Aparecen en conflicto en Cambios, donde puedes resolverlos; el stash sigue en la lista.",
    "). They show as conflicted in Changes, where you can resolve them; the stash stays in the list."};
// git keeps a worktree it was asked to remove (the worktree's path
// follows): one that is locked, one with changes not committed. Said in the
// screen's terms, with no advice of git's (its force options) the screen
// does not offer.
inline constexpr Refusal worktreeLocked{"El worktree ", "The worktree "};
inline constexpr Refusal worktreeLockedAfter{
    " está bloqueado, así que no se ha quitado: se queda como está mientras siga bloqueado",
    " is locked, so it was not removed: it stays as it is while it is locked"};
inline constexpr Refusal worktreeLockReason{" (motivo del bloqueo: ", " (lock reason: "};
inline constexpr Refusal worktreeHasChangesAfter{
    " tiene cambios sin commit (archivos modificados o sin seguimiento), así que no se ha quitado y no se pierden. "
    "Ábrelo desde la lista de worktrees para hacer commit de ellos, guardarlos en un stash o descartarlos; después "
    "podrás quitarlo.",
    " has changes that are not committed (modified or untracked files), so it was not removed and they are not "
    "lost. Open it from the worktree list to commit, stash or discard them; then it can be removed."};
inline constexpr Refusal stashGone{"Ese stash ya no está en la lista: no se ha tocado nada",
                                   "That stash is no longer in the list: nothing was touched"};
// git removes a stash from the list by its place. Another program changed
// the list just before, so git removed another stash than the one chosen:
// what happened, then what became of the stash git took, then what became
// of the one chosen.
inline constexpr Refusal stashDropMoved{
    "Otro programa cambió la lista de stashes justo antes del borrado, y git quitó otro stash en su lugar",
    "Another program changed the stash list just before the drop, and git removed another stash in its place"};
inline constexpr Refusal stashDropGoneMoved{
    "Otro programa quitó ese stash de la lista justo antes del borrado, y git quitó otro stash en su lugar",
    "Another program removed that stash from the list just before the drop, and git removed another stash in its "
    "place"};
inline constexpr Refusal stashAppliedMoved{
    "Los cambios del stash se han aplicado, pero otro programa cambió la lista de stashes justo antes de que el stash "
    "aplicado se borrara de ella, y git quitó otro stash en su lugar",
    "The stash's changes were applied, but another program changed the stash list just before the applied stash was "
    "to be dropped from it, and git removed another stash in its place"};
inline constexpr Refusal stashAppliedGoneMoved{
    "Los cambios del stash se han aplicado, pero otro programa lo quitó de la lista justo antes, y git quitó otro "
    "stash en su lugar",
    "The stash's changes were applied, but another program removed it from the list just before, and git removed "
    "another stash in its place"};
inline constexpr Refusal stashTakenPutBack{"; ese stash se ha devuelto a la lista, arriba del todo.",
                                           "; that stash was put back, at the top of the list."};
inline constexpr Refusal stashTakenKept{
    "; no se pudo devolver a la lista y se guarda en refs/tarv/backups/stashes/left.",
    "; it could not be put back and is kept under refs/tarv/backups/stashes/left."};
inline constexpr Refusal stashChosenStillListed{" El stash elegido sigue en la lista; vuelve a intentarlo.",
                                                " The chosen stash is still in the list; try again."};
inline constexpr Refusal stashChosenKept{" El stash elegido se guarda en refs/tarv/backups/stashes/dropped.",
                                         " The chosen stash is kept under refs/tarv/backups/stashes/dropped."};
inline constexpr Refusal stashAppliedStillListed{" El stash aplicado sigue en la lista.",
                                                 " The applied stash is still in the list."};
// A stash drop (or a restore's) that a program was stopped in the middle
// of, found by a later opening or write: what its git removed is judged
// from the list as it stands. One stash in place of the one chosen: the
// first text below, that stash's message as the list shows it,
// stashStoppedInstead, then stashStoppedPutBack or stashStoppedKept, then
// stashStoppedChosenListed where the chosen one is still listed. Where what
// git removed cannot be told: stashStoppedUnclear, then each stash that
// stays out of the list (its message, stashStoppedKeptAt, the ref that
// holds it), joined by stashStoppedNext, then stashStoppedEnd.
inline constexpr Refusal stashStoppedTookAnother{
    "Se interrumpió la eliminación de un stash después de que git quitara \u00AB",
    "A stash drop was interrupted after git removed \u201C"};
inline constexpr Refusal stashStoppedInstead{"\u00BB en lugar del stash que elegiste",
                                             "\u201D in place of the stash you chose"};
inline constexpr Refusal stashStoppedPutBack{"; ha vuelto arriba del todo de la lista.",
                                             "; it is back at the top of the list."};
inline constexpr Refusal stashStoppedKept{
    "; no pudo volver a la lista y se guarda en refs/tarv/backups/stashes/left.",
    "; it could not go back into the list and is kept in refs/tarv/backups/stashes/left."};
inline constexpr Refusal stashStoppedChosenListed{" El stash que elegiste sigue en la lista.",
                                                  " The stash you chose is still in the list."};
inline constexpr Refusal stashStoppedUnclear{
    "Se interrumpió la eliminación de un stash y la lista de stashes cambió mientras tanto, así que no se sabe qué "
    "stash quitó git. Se guardan fuera de la lista: \u00AB",
    "A stash drop was interrupted and the stash list changed meanwhile, so which stash git removed is unclear. "
    "Kept outside the list: \u201C"};
inline constexpr Refusal stashStoppedKeptAt{"\u00BB en ", "\u201D in "};
inline constexpr Refusal stashStoppedNext{"; \u00AB", "; \u201C"};
inline constexpr Refusal stashStoppedEnd{".", "."};
// Its file is there but cannot be one of the user's (a link, another
// user's file, a file not in its form): left as it is. The file's path,
// relative to the repository, goes between the pieces.
inline constexpr Refusal stashRecordUnreadable{
    "Se interrumpió la eliminación de un stash y quedó un archivo que no se puede leer: '",
    "A stash drop was interrupted and left a file that cannot be read: '"};
inline constexpr Refusal stashRecordUnreadableAfter{"'. Se deja como está.", "'. It is left as it is."};
// Settling such a drop failed (git could not read the list, say): its
// record stays for the next write or opening.
inline constexpr Refusal stashStoppedNotSettled{
    "Se interrumpió la eliminación de un stash y ahora no se pudo comprobar qué pasó; se comprobará de nuevo la "
    "próxima vez que se abra o se cambie el repositorio aquí.",
    "A stash drop was interrupted and what became of it could not be checked now; it is checked again the next time "
    "the repository is opened or changed here."};
// The record of a drop could not be written before its git: nothing was
// removed. The path and the system's reason go between the pieces.
inline constexpr Refusal stashRecordUnwritable{"No se pudo escribir el registro del borrado del stash en '",
                                               "The record of the stash drop could not be written at '"};
inline constexpr Refusal stashRecordUnwritableAfter{". No se ha quitado nada de la lista.",
                                                    ". Nothing was removed from the list."};

// The stash chosen left the list before this program's git could remove
// it: another program removed it.
inline constexpr Refusal stashAppliedGone{
    "Los cambios del stash se han aplicado; otro programa ya lo había quitado de la lista.",
    "The stash's changes were applied; another program had already removed it from the list."};
// git's words name nothing the list confirms, and the stash chosen is still
// listed: what left the list meanwhile is kept.
inline constexpr Refusal stashDropUnclear{
    "Otro programa cambió la lista de stashes durante el borrado y el stash sigue en la lista; lo que salió de la "
    "lista mientras tanto se guarda en refs/tarv/backups/stashes/left. Vuelve a intentarlo.",
    "Another program changed the stash list during the drop, and the stash is still in the list; what left the list "
    "meanwhile is kept under refs/tarv/backups/stashes/left. Try again."};
inline constexpr Refusal stashAppliedUnclear{
    "Los cambios del stash se han aplicado, pero otro programa cambió la lista de stashes: el stash aplicado sigue "
    "en la lista, y lo que salió de la lista mientras tanto se guarda en refs/tarv/backups/stashes/left.",
    "The stash's changes were applied, but another program changed the stash list: the applied stash is still in "
    "the list, and what left the list meanwhile is kept under refs/tarv/backups/stashes/left."};

// The branch or its tip changed between the last look and the start of a
// history edit, in a way the look does not name.
inline constexpr Refusal historyEditRaced{
    "La rama cambió mientras empezaba la edición del historial. No se ha tocado nada.",
    "The branch changed while the history edit was starting. Nothing was touched."};
// "Otro programa cambió el repositorio durante la reescritura; los commits
// que quedaron fuera de toda rama se guardan en " + ref + "."
inline constexpr Refusal commitsOrphaned{
    "Otro programa cambió el repositorio durante la reescritura; los commits que quedaron fuera de toda rama se "
    "guardan en ",
    "Another program changed the repository during the rewrite; the commits it left on no branch are kept under "};
inline constexpr Refusal commitsOrphanedAfter{".", "."};

// An undo whose branch another program moved after the last check (with a
// git that takes no index lock): the branch stays where that program put
// it, and the commit shown stays kept. Pieces: prefix + branch + moved + ref
// + ".".
inline constexpr Refusal undoMovedPrefix{"La rama ", "The branch "};
inline constexpr Refusal undoMovedKept{
    " se movió mientras se deshacía el commit; no se ha deshecho nada. El commit mostrado se guarda en ",
    " moved while the commit was being undone; nothing was undone. The commit shown is kept as "};

// An undo of a commit that finds, under the index lock, an operation in
// progress (another program began it after the screen was drawn): the
// operation goes on from that commit, so nothing is undone. Pieces: prefix
// + the operation's name ("merge", "rebase", ...) + after.
inline constexpr Refusal undoDuringOperation{"Hay un ", "A "};
inline constexpr Refusal undoDuringOperationAfter{
    " en curso: termínalo o abórtalo antes de deshacer un commit. No se ha deshecho nada.",
    " is in progress: finish or abort it before undoing a commit. Nothing was undone."};

// "La rama " + name + " no existe"
inline constexpr Refusal branchMissingPrefix{"La rama ", "The branch "};
// "No se puede eliminar la rama " + name + ": está en uso en el worktree " +
// path: checked out there, or being rebased or bisected there.
inline constexpr Refusal branchInUsePrefix{"No se puede eliminar la rama ", "Cannot delete branch "};
inline constexpr Refusal branchInUseAt{": está en uso en el worktree ", ": it is in use in the worktree "};
inline constexpr Refusal tagMissingPrefix{"La etiqueta ", "The tag "};
inline constexpr Refusal missingSuffix{" no existe", " does not exist"};

// "Resuelve el conflicto de " + path + " antes de descartarlo"
inline constexpr Refusal conflictPrefix{"Resuelve el conflicto de ", "Resolve the conflict in "};
inline constexpr Refusal conflictSuffix{" antes de descartarlo", " before discarding it"};
// A discard whose git could not write HEAD's files to the end, the disk of
// the working tree having no room left: + git's own words (which name no
// reason).
inline constexpr Refusal discardOutOfSpace{"No queda espacio en el disco: el descarte se detuvo a medias. git dijo: ",
                                           "No space is left on the disk: the discard stopped part-way. git said: "};
// "No se puede descartar " + path + ": es un repositorio…": an untracked
// repository inside this one, whose changes are its own.
inline constexpr Refusal nestedRepositoryPrefix{"No se puede descartar ", "Cannot discard "};
inline constexpr Refusal nestedRepositorySuffix{
    ": es un repositorio dentro de este y sus cambios son suyos (ábrelo para descartarlos). No se ha tocado nada.",
    ": it is a repository inside this one and its changes are its own (open it to discard them). Nothing was "
    "touched."};

// The program's own finishing of an undo of a commit failed (the reason goes
// between): everything stays for the next commit or opening.
inline constexpr Refusal undoNotFinished{"No se pudo terminar de deshacer el commit: ",
                                         "The undo of the commit could not be finished: "};
inline constexpr Refusal undoNotFinishedAfter{
    ". index.lock sigue ahí hasta entonces; se termina de deshacer en el próximo commit o al abrir el repositorio.",
    ". index.lock stays until then; the undo is finished at the next commit or opening."};

// A discard or undo whose record (kept in the git folder so that the next
// start can finish it) cannot be written: "…'" + path + "': " + the
// system's words + "…". Nothing was written.
inline constexpr Refusal restoreRecordUnwritable{"No se pudo escribir el registro de la escritura en curso en '",
                                                 "The record of the write in progress could not be written at '"};
inline constexpr Refusal restoreRecordUnwritableAfter{". No se ha tocado nada.", ". Nothing was touched."};

// An undo of a discard whose recovery point or record names a path git
// would not check out (inside a git folder; a link named .gitmodules): it
// refuses before it writes anything. The path goes between the pieces.
inline constexpr Refusal restoreInvalidPath{"No se puede recuperar ", "Cannot restore "};
inline constexpr Refusal restoreInvalidPathAfter{
    ": ruta no válida (git no la escribiría en un checkout). No se ha escrito nada.",
    ": invalid path (git would not check it out). Nothing was written."};

// A commit an earlier run left with a file that is not the user's own: its
// files are left as they are. "'" + path + leftoverFileOfAnother + the
// user's name (or "uid " + uid) + ")" + leftoverFilesLeft, or "'" + path +
// leftoverFileNotRegular + leftoverFilesLeft.
inline constexpr Refusal leftoverFileOfAnother{"' pertenece a otro usuario (", "' belongs to another user ("};
inline constexpr Refusal leftoverFileNotRegular{"' no es un archivo normal", "' is not a regular file"};
inline constexpr Refusal leftoverFilesLeft{". Sus archivos se han dejado como estaban",
                                           ". Its files were left as they are"};
// After leftoverCommitFailed and the reason, where the commit holding the
// user's index.lock is another user's: no try of this user's finishes it.
// Who can, then what to remove by hand: + "'<index.lock>'" +
// leftoverOthersFirst + "'<file>', '<file>'…" + leftoverOthersAfter.
inline constexpr Refusal leftoverOthers{
    ". Solo ese usuario puede acabarlo, abriendo este repositorio con Tarv. Si no puede ser, comprueba primero que "
    "ningún git trabaja en este repositorio. Después borra ",
    ". Only that user can finish it, by opening this repository with Tarv. If that cannot be, first check that no "
    "git is working in this repository. Then remove "};
inline constexpr Refusal leftoverOthersFirst{", y tras él ", ", and after it "};
inline constexpr Refusal leftoverOthersAfter{
    ". Luego vuelve a intentarlo: el índice se queda como estaba antes de ese commit. No se ha tocado nada.",
    ". Then try again: the index stays as it was before that commit. Nothing was touched."};

// The files a discard or an undo sets aside before it writes (see
// AsideFiles), each followed by the path (and the system's reason) and the
// text after it.
inline constexpr Refusal cannotSetAside{"No se pudo apartar ", "Could not set aside "};
inline constexpr Refusal cannotSetAsideAfter{" antes de escribir: no se ha cambiado ningún archivo",
                                             " before writing: no file was changed"};

}  // namespace tarv::engine::WriteMessages
