/*
 * Carries out text lines that list, add, remove, rename or reorder the favorites held by the
 * FavoriteManager singleton. The first word of a line picks the branch, and the branch checks the
 * line before it changes the manager. Two kinds of failure are kept apart: a line that is wrong as
 * written throws UsageError, while a well-formed line that cannot be carried out is explained on
 * stderr and returns false, which ends the run. The lines work on the same manager in turn, so a
 * later line sees what earlier ones changed, and nothing is rolled back after a refusal.
 */
#include "FavoriteCommands.h"

#include <cstdio>
#include <set>

#include "BatchEdits.h"
#include "Batch/Actions/BatchAction.h"
#include "Batch/Favorites/BatchActionFavorite.h"
#include "Batch/Favorites/Favorite.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "Batch/Actions/MultiBatchAction.h"
#include "Batch/Favorites/MultiBatchActionFavorite.h"
#include "EditSupport.h"

namespace hvhost {

namespace {

// The result is false on every call, so a branch can explain and leave in one return statement.
bool Refuse(const std::string& line, const std::string& why)
{
    std::fprintf(stderr, "hvhost: favorite \"%s\": %s\n", line.c_str(), why.c_str());
    return false;
}

bool RunLine(const std::string& line, zvcore::UTF16OutputStream& out)
{
    app::FavoriteManager& manager = app::FavoriteManager::Get();
    Words words;
    if (std::string why; !SplitLine(line, words, why))
        throw UsageError("Favorite \"" + line + "\": " + why);
    // A line without words gives an empty verb, which matches no branch and ends in the usage
    // error at the bottom.
    const std::string verb = words.empty() ? std::string() : words[0];
    // Throws and so never returns; the bool result type only lets branches write "return
    // usage(...)".
    auto usage = [&line](const std::string& form) -> bool {
        throw UsageError("Favorite \"" + line + "\": expected " + form);
    };
    if (verb == "list") {
        if (words.size() != 1)
            return usage("list");
        std::vector<zvcore::UTF16String> names;
        manager.GetFavoriteNames(names);
        for (const zvcore::UTF16String& name : names)
            out << name << zvcore::endl;
        return true;
    }
    if (verb == "add") {
        if (words.size() < 3)
            return usage("add NAME ID [KEY=VALUE...] [+ ID [KEY=VALUE...]...]");
        // The steps of a chain, one after each "+".
        std::vector<Words> steps(1);
        // Starts after the verb and the name. "add N A k=1 + B" gives the steps {A, k=1} and {B};
        // a leading, trailing or doubled "+" leaves an empty step, which the next loop rejects.
        for (auto word = words.begin() + 2; word != words.end(); ++word) {
            if (*word == "+")
                steps.emplace_back();
            else
                steps.back().push_back(*word);
        }
        // Every action is built before the manager is changed, so a bad step late in the chain
        // leaves no partial favorite behind.
        std::vector<boost::intrusive_ptr<app::BatchAction>> actions;
        for (const Words& step : steps) {
            if (step.empty())
                return usage("add NAME ID [KEY=VALUE...] [+ ID [KEY=VALUE...]...]");
            const boost::intrusive_ptr<app::BatchAction> action = MakeBatchAction(step, "Favorite \"" + line + "\"");
            if (!action)
                return Refuse(line, step[0] + " refused its settings");
            actions.push_back(action);
        }
        const zvcore::UTF16String name = zvcore::UTF8to16(words[1]);
        if (name == app::FavoriteManager::GetReservedNoFavoriteName())
            return Refuse(line, "the name \"" + words[1] + "\" is reserved");
        if (manager.FindFavorite(name))
            return Refuse(line, "a favorite named \"" + words[1] + "\" exists");
        boost::intrusive_ptr<app::Favorite> favorite;
        // There is at least one action here, since steps starts with one entry and empty steps are
        // rejected.
        if (actions.size() == 1) {
            boost::intrusive_ptr<app::BatchActionFavorite> single(new app::BatchActionFavorite());
            single->SetBatchAction(actions.front());
            favorite = single;
        } else {
            boost::intrusive_ptr<app::MultiBatchActionFavorite> chain(new app::MultiBatchActionFavorite());
            chain->GetMultiBatchAction()->SetActions(actions);
            // Comparing the counts is how a step lost in SetActions is noticed, before the manager
            // gets the chain.
            if (chain->GetMultiBatchAction()->GetActions().size() != actions.size())
                return Refuse(line, "a step could not be copied into the chain");
            favorite = chain;
        }
        favorite->SetDisplayName(name);
        if (!manager.AddNewFavorite(favorite, true))
            return Refuse(line, "the favorite could not be stored");
        out << u"Added favorite \"" << name << u"\"" << zvcore::endl;
        return true;
    }
    if (verb == "remove") {
        if (words.size() != 2)
            return usage("remove NAME");
        // By its stored name, so that the manual order loses its entry too.
        const boost::intrusive_ptr<app::Favorite> favorite = manager.FindFavorite(zvcore::UTF8to16(words[1]));
        // Taken before the removal because the message afterwards still prints it.
        const zvcore::UTF16String name = favorite ? favorite->GetDisplayName() : zvcore::UTF16String();
        if (!favorite || !manager.RemoveFavorite(name, true))
            return Refuse(line, "no favorite \"" + words[1] + "\"");
        out << u"Removed favorite \"" << name << u"\"" << zvcore::endl;
        return true;
    }
    if (verb == "rename") {
        if (words.size() != 3)
            return usage("rename OLD NEW");
        const boost::intrusive_ptr<app::Favorite> favorite = manager.FindFavorite(zvcore::UTF8to16(words[1]));
        if (!favorite)
            return Refuse(line, "no favorite \"" + words[1] + "\"");
        if (!manager.RenameFavorite(favorite, zvcore::UTF8to16(words[2]), true))
            return Refuse(line, "the name \"" + words[2] + "\" is reserved or taken");
        out << u"Renamed favorite \"" << zvcore::UTF8to16(words[1]) << u"\" to \"" << zvcore::UTF8to16(words[2]) << u"\""
            << zvcore::endl;
        return true;
    }
    if (verb == "order") {
        std::vector<zvcore::UTF16String> names;
        // Holds the favorites found, not the words typed, so two words that lead to the same
        // favorite count as a repeat.
        std::set<const app::Favorite*> named;
        for (size_t i = 1; i < words.size(); ++i) {
            const boost::intrusive_ptr<app::Favorite> favorite = manager.FindFavorite(zvcore::UTF8to16(words[i]));
            if (!favorite)
                return Refuse(line, "no favorite \"" + words[i] + "\"");
            if (!named.insert(favorite.get()).second)
                return Refuse(line, "name every favorite once");
            names.push_back(favorite->GetDisplayName());
        }
        std::vector<zvcore::UTF16String> all;
        manager.GetFavoriteNames(all);
        // The names are distinct and all exist, so equal counts mean that none is left out. With
        // three favorites, naming two is refused.
        if (names.size() != all.size())
            return Refuse(line, "name every favorite once");
        // Reached only after all checks, so a refused line leaves the order as it was.
        manager.SetIsManualOrder(true);
        manager.SetManualOrder(names);
        return true;
    }
    return usage("add, list, remove, rename or order");
}

} // namespace

// Output is flushed after a refused line too. A UsageError passes straight through, with the lines
// before it already carried out.
bool RunFavoriteLines(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out)
{
    for (const std::string& line : lines) {
        const bool ok = RunLine(line, out);
        out.Flush();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace hvhost
