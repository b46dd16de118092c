/*
 * Records the order in which documents, assets and players are called, so that a test can compare
 * the journal with an expected list of lines. A document's entry is written before the base class
 * runs, and therefore shows the transport as it was when the call arrived. Create gives the
 * document and its asset one name, which the asset passes on to its players, so lines such as
 * "activate a", "player for a" and "stop a" belong together.
 */
#pragma once
// Documents, assets and a player for the document-manager tests: a document of any type whose
// asset names a file, and which, like its asset and player, writes what happens to it (and what the
// transport holds at that moment) into a journal shared with the test.

#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"
#include "Document/DocumentReferrer.h"
#include "Transport/Transport.h"
#include "hbe/AudioFormat.h"
#include "zvcore/proplist/PropList.h"
#include "zvplayer/Player.h"

namespace doctest {

using Journal = std::vector<std::string>;

/// Notes StopSynchronous, the call through which the transport stops it.
class JournalPlayer : public zvplayer::Player {
public:
    JournalPlayer(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    // Noted before the base call, so anything the base class sets off appears later in the
    // journal.
    void StopSynchronous(bool a, bool b) override
    {
        if (journal_)
            journal_->push_back("stop " + name_);
        Player::StopSynchronous(a, b);
    }
    const std::string& Name() const { return name_; }

private:
    // Not owned, and null switches the notes off. The journal must outlive the player, which the
    // asset's lastPlayer or the transport may keep alive after the test has let go of it.
    Journal* journal_;
    std::string name_;
};

/// An asset of a file (when a path is given) whose players are JournalPlayers, playing.
class FileAsset : public app::Asset {
public:
    // With an empty path no specifier is set, and privateSettings is then ignored.
    FileAsset(Journal* journal, std::string name, const zvcore::UTF16String& path,
              const zvcore::UTF16String& privateSettings = {})
        : journal_(journal), name_(std::move(name))
    {
        if (!path.empty())
            SetAssetSpecifier(new app::AssetSpecifier(path, hbe::PlioxHandlerID(), privateSettings));
    }

    const zvcore::utility::Guid& GetType() const override
    {
        static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("5B7E1C3A-9D24-4F6B-8A1E-3C2D7F9B0E48");
        return type;
    }
    int64_t GetDuration() const override { return 0; }
    // The caller's format is reset first, so nothing but the sample rate differs from a default
    // format.
    void GetAudioFormat(hbe::AudioFormat& format) const override
    {
        format = hbe::AudioFormat();
        format.SetSampleRate(sampleRate);
    }
    // The entry tells whether the transport held a player at the moment a new one was asked for.
    // For an asset named "a" and an empty transport it reads "player for a (transport has none)".
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override
    {
        Note("player for " + name_ + (app::Transport::Get().GetPlayer() ? " (transport has one)" : " (transport has none)"));
        // Replaces the reference to the previous player, so lastPlayer gives access to the newest
        // one only.
        lastPlayer = new JournalPlayer(journal_, name_);
        lastPlayer->SetState(zvplayer::Player::kState_Playing);
        return lastPlayer;
    }

    // Public so that a test can change it before the format is asked for.
    int sampleRate = 48000;
    boost::intrusive_ptr<JournalPlayer> lastPlayer;

private:
    void Note(const std::string& what)
    {
        if (journal_)
            journal_->push_back(what);
    }

    Journal* journal_;
    std::string name_;
};

/// A document of the given type over a FileAsset.
class ManagedDocument : public app::Document {
public:
    // The constructor leaves the asset null and this function fills it in, so a document from here
    // has a FileAsset even when the path is empty.
    static boost::intrusive_ptr<ManagedDocument> Create(Journal* journal, const std::string& name,
                                                        const zvcore::UTF16String& path,
                                                        const zvcore::utility::Guid& type = Type(),
                                                        const zvcore::UTF16String& privateSettings = {})
    {
        boost::intrusive_ptr<ManagedDocument> document(new ManagedDocument(journal, name, type));
        document->asset = new FileAsset(journal, name, path, privateSettings);
        return document;
    }
    /// Of no kind the manager knows.
    static const zvcore::utility::Guid& Type()
    {
        static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("2F6A9C1D-7B3E-4E58-9D0A-6C1B4E7F2A93");
        return type;
    }

    const zvcore::utility::Guid& GetType() const override { return type_; }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return asset; }
    int64_t GetDuration() const override { return 0; }
    // Answers from the test's flag alone, whatever state the base class keeps.
    bool IsBusy() const override { return busy; }
    int GetPriorityForClose() override { return priorityForClose; }
    // "activate a with player b" means that the transport still held b's player when a's
    // activation began.
    void Activate() override
    {
        Note("activate " + name_ + " with " + TransportPlayer());
        Document::Activate();
    }
    // A note written after the base call would show what deactivation left in the transport, not
    // what it found there.
    void Deactivate() override
    {
        Note("deactivate " + name_ + " with " + TransportPlayer());
        Document::Deactivate();
    }
    void ClearContextInfo() override
    {
        Note("clear context " + name_);
        Document::ClearContextInfo();
    }
    void SetDocumentReadyForClose() override
    {
        Note("ready for close " + name_);
        Document::SetDocumentReadyForClose();
    }

    const std::string& Name() const { return name_; }
    // The unchecked cast holds as long as asset is the FileAsset that Create stored. A test that
    // puts another kind of asset, or null, into the public field must not call this.
    FileAsset& File() { return static_cast<FileAsset&>(*asset); }

    boost::intrusive_ptr<app::Asset> asset;
    bool busy = false;
    int priorityForClose = 1;

protected:
    ManagedDocument(Journal* journal, std::string name, const zvcore::utility::Guid& type)
        : Document(u"ManagedDocument", kDocumentCreation_None), journal_(journal), name_(std::move(name)), type_(type)
    {
    }

private:

    // The cast gives null both for an empty transport and for a player of another class, so both
    // are written as "no player".
    static std::string TransportPlayer()
    {
        auto* player = dynamic_cast<JournalPlayer*>(app::Transport::Get().GetPlayer().get());
        return player ? "player " + player->Name() : "no player";
    }
    void Note(const std::string& what)
    {
        if (journal_)
            journal_->push_back(what);
    }
    // Leaves the list untouched, so these documents add no recovery data of their own.
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}

    // Borrowed from the test like the asset's and the player's pointer, so the journal has to
    // outlive the document too.
    Journal* journal_;
    std::string name_;
    zvcore::utility::Guid type_;
};

using ManagedDocumentPtr = boost::intrusive_ptr<ManagedDocument>;

/// A ManagedDocument that refers to other documents, as sessions and containers do.
class ReferringDocument : public ManagedDocument, public app::DocumentReferrer {
public:
    // Hides the base class's Create, which would build a plain ManagedDocument. It takes no
    // private settings, so the asset gets empty ones.
    static boost::intrusive_ptr<ReferringDocument> Create(Journal* journal, const std::string& name,
                                                          const zvcore::UTF16String& path,
                                                          const zvcore::utility::Guid& type = Type())
    {
        boost::intrusive_ptr<ReferringDocument> document(new ReferringDocument(journal, name, type));
        document->asset = new FileAsset(journal, name, path);
        return document;
    }

private:
    ReferringDocument(Journal* journal, std::string name, const zvcore::utility::Guid& type)
        : ManagedDocument(journal, std::move(name), type)
    {
    }
};

} // namespace doctest
