// hvhost --script-all with listeners on the application and on documents: the events of a file
// the script opens and of its selection, delivered after the script's code in the order they
// happened; a file opened before the run, whose "New" no script hears; and the constants of the
// encoder's events, which a plain --script reaches.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostScriptSupport.h"

namespace {

// Each test writes a script to a file, runs the host on it and compares the complete list of
// printed lines, so a missing event, an extra one or a wrong order all fail. The fixture's Run
// hides the inherited one, calls it by its qualified name and drops the lines that report opened
// files, leaving only what the script logged. Scripts add their listeners first and then cause the
// events, because a listener hears nothing that was delivered before it was added.
class HostScriptEvents : public hosttest::HostScripts {
protected:
    /// The lines after those of the opens.
    std::vector<std::string> Run(const std::string& arguments, int& status, std::string& errors) const
    {
        return WithoutOpens(HostScripts::Run(arguments, status, errors));
    }
    // One short mono file is enough: the selections made by the scripts, up to 500, fit within its
    // 1000 samples.
    std::string Wav() const { return Sound("a.wav", 1, 1000); }
};

TEST_F(HostScriptEvents, TheOpenAndTheSelectionOfAFileTheScriptOpens)
{
    const std::string wav = Wav();
    // The "new" listener goes on the application because no document exists yet to carry it. The
    // selection listener can only be added once openDocument has returned, and setSelection must
    // come after that.
    const std::string path =
        Script("events.js", "app.addEventListener(DocumentEvent.EVENT_NEW, function (e) { console.log('new', e.path); });\n"
                            "var d = app.openDocument(app.arguments[0]);\n"
                            "d.addEventListener(DocumentEvent.EVENT_TIMESELECTIONCHANGED,\n"
                            "                   function (e) { console.log('selection', e.path, e.documentID == d.id); });\n"
                            "d.setSelection(10, 100);\n"
                            "console.log('code done');\n");
    int status = 0;
    std::string errors;
    // The word after the script's path becomes app.arguments[0], the file the script opens.
    const std::vector<std::string> lines = Run("--script-all '" + path + "' '" + wav + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The script logs "code done" on its last line, yet it comes first: both events wait until the
    // code has finished, then arrive as they happened, the open before the selection. The closing
    // "true" shows that the event carries the id of the document that was changed.
    EXPECT_EQ(lines, (std::vector<std::string>{"code done", "new " + wav, "selection " + wav + " true"}));
}

TEST_F(HostScriptEvents, AFileOpenedBeforeTheRunIsHeardButItsNewIsNot)
{
    const std::string wav = Wav();
    // The "new" listener is there to stay silent. A late or repeated event for the file already
    // open would add a line to the output.
    const std::string path =
        Script("sel.js", "app.addEventListener(DocumentEvent.EVENT_NEW, function (e) { console.log('new', e.path); });\n"
                         "var d = app.activeDocument;\n"
                         "d.addEventListener(DocumentEvent.EVENT_TIMESELECTIONCHANGED,\n"
                         "                   function (e) { console.log('selection', e.path); });\n"
                         "d.setSelection(0, 500);\n");
    int status = 0;
    std::string errors;
    // Here --open comes ahead of the script, so the file is already app.activeDocument when the
    // script starts and needs no argument.
    const std::vector<std::string> lines = Run("--open '" + wav + "' --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(lines, (std::vector<std::string>{"selection " + wav}));
}

TEST_F(HostScriptEvents, TheEncoderEventsConstantsArePublished)
{
    // The script builds each constant's name from its parts: 'EVENT_' + 'REQUESTPRESETS' + '_' +
    // 'SUCCESS' gives EVENT_REQUESTPRESETS_SUCCESS. Passing this as the second argument of forEach
    // keeps the global object inside the callback, where this[name] looks the class up. Five
    // classes with two outcomes each print ten lines.
    const std::string path = Script("qenc_constants.js",
                                    "var classes = {\n"
                                    "    QencPresetsEvent: ['REQUESTPRESETS'],\n"
                                    "    QencFormatsEvent: ['REQUESTFORMATS'],\n"
                                    "    QencAudioChannelConfigurationEvent: ['REQUESTAUDIOCHANNELCONFIGURATION'],\n"
                                    "    QencExporterSettingsSummaryEvent: ['REQUESTEXPORTERSETTINGSSUMMARY'],\n"
                                    "    QencAddMultitrackDocumentToQueueEvent: ['ADDMULTITRACKDOCUMENTTOQUEUE'] };\n"
                                    "for (var name in classes)\n"
                                    "    ['SUCCESS', 'ERROR'].forEach(function (outcome) {\n"
                                    "        var constant = 'EVENT_' + classes[name][0] + '_' + outcome;\n"
                                    "        console.log(name + '.' + constant + ' = ' + this[name][constant]);\n"
                                    "    }, this);\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run("--script '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    // A constant that is not published would print as "undefined" and fail the comparison. The
    // lines follow the order in which the classes are written in the script. In the last two the
    // value begins without the "Qenc" of its class name, so values cannot be derived from class
    // names and have to be spelled out.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "QencPresetsEvent.EVENT_REQUESTPRESETS_SUCCESS = QencPresetsEvent.RequestPresets.Success",
                         "QencPresetsEvent.EVENT_REQUESTPRESETS_ERROR = QencPresetsEvent.RequestPresets.Error",
                         "QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS = QencFormatsEvent.RequestFormats.Success",
                         "QencFormatsEvent.EVENT_REQUESTFORMATS_ERROR = QencFormatsEvent.RequestFormats.Error",
                         "QencAudioChannelConfigurationEvent.EVENT_REQUESTAUDIOCHANNELCONFIGURATION_SUCCESS = "
                         "QencAudioChannelConfigurationEvent.RequestAudioChannelConfiguration.Success",
                         "QencAudioChannelConfigurationEvent.EVENT_REQUESTAUDIOCHANNELCONFIGURATION_ERROR = "
                         "QencAudioChannelConfigurationEvent.RequestAudioChannelConfiguration.Error",
                         "QencExporterSettingsSummaryEvent.EVENT_REQUESTEXPORTERSETTINGSSUMMARY_SUCCESS = "
                         "QencExporterSettingsSummaryEvent.RequestExporterSettingsSummary.Success",
                         "QencExporterSettingsSummaryEvent.EVENT_REQUESTEXPORTERSETTINGSSUMMARY_ERROR = "
                         "QencExporterSettingsSummaryEvent.RequestExporterSettingsSummary.Error",
                         "QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_SUCCESS = "
                         "AddMultitrackDocumentToQueueEvent.AddMultitrackDocumentToQueue.Success",
                         "QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_ERROR = "
                         "AddMultitrackDocumentToQueueEvent.AddMultitrackDocumentToQueue.Error",
                     }));
}

} // namespace
