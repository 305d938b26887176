// The settings file at start and close, and the document commands New,
// Open, Save, Save As and Exit with the unsaved-data prompt.
#include "core/numbertext.h"
#include "data/inifile.h"
#include "data/measurementsniff.h"
#include "data/pemfile.h"
#include "data/documentfields.h"
#include "data/programsettings.h"
#include "prompts.h"
#include "calibrationdialog.h"
#include "hardwaresetupdialog.h"
#include "loadwindow.h"
#include "windowplacement.h"
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

namespace {

const QString AppTitle = QStringLiteral("Stepvane");
const QString ErrorTitle = QStringLiteral("Error");
// How long the end of the program waits for the journal's disk.
constexpr std::chrono::seconds JournalExitWait{10};

// The title names the file the measurement is in, the same way after Open
// and after Save: "Stepvane - [run7.pem]".
QString documentTitle(const QString& path)
{
    return AppTitle + QStringLiteral(" - [") + QFileInfo(path).fileName() + QLatin1Char(']');
}

} // namespace

void MainWindow::readStartSettings()
{
    potentialUnitBox->setCurrentIndex(0);
    timeUnitBox->setCurrentIndex(0);
    {
        const IniFile ini(settingsFilePath());
        const SetupSettings setup = SetupSettings::read(ini);
        for (const DocumentField& field : DocumentFields)
            setFieldText(field, setup.fields.*field.text);
        modeBox->setCurrentIndex(setup.workingMode);
        stopAtAxisEndAction->setChecked(setup.stopMax);
        applyAnalysisMode(setup.analysis);
        applyTransitionMethod(transitionMethodFromInt(setup.transitionMethod));
        engine_.document().setInitialDir(setup.initialDir);
        reports_.setExportFolders(setup.graphExportDir, setup.pdfDir);
        const DescriptionSettings texts = DescriptionSettings::read(ini);
        descriptionMemo->setLines(texts.description);
        programMemo->setLines(texts.program);
        recentMenu_.setFiles(RecentFilesSettings::read(ini));
        restoreWindowFrame(*this, WindowSettings::read(ini), MainWindowDesignMinimum);
    }
    applyPeriodField();
    // The current was converted while its unit had no row yet: once more now.
    applyCurrentField();
    activated_ = false;
}

void MainWindow::firstActivation()
{
    if (activated_)
        return;
    activated_ = true;
    const IniFile ini(settingsFilePath());
    colors_ = GraphSetupSettings::read(ini);
    reports_.applyPageSetup(PageSettings::read(ini));
    if (detSet_)
        detSet_->applySettings(HardwareSettings::read(ini));
    if (calibration_)
        calibration_->applySettings(CalibrationSettings::read(ini));
}

// The calibration sections are written only when the calibration is saved.
void MainWindow::writeSettings(IniFile& ini)
{
    SetupSettings setup;
    setup.fields = fieldTexts();
    setup.workingMode = modeBox->currentIndex();
    setup.stopMax = stopAtAxisEndAction->isChecked();
    setup.analysis = analysisMode_;
    setup.transitionMethod = int(transitionMethod_);
    setup.initialDir = SetupSettings::initialDirFor(document().savedFileName());
    setup.graphExportDir = SetupSettings::dirText(reports_.graphFolder());
    setup.pdfDir = SetupSettings::dirText(reports_.pdfFolder());

    // In the order the file has always had its sections.
    colors_.write(ini);
    setup.write(ini);
    // The calibration is not written here: only its own Save stores it.
    (detSet_ ? detSet_->settings() : HardwareSettings{}).write(ini);
    DescriptionSettings{descriptionMemo->lines(), programMemo->lines()}.write(ini);
    pageSetup().write(ini);
    recentMenu_.files().write(ini);
    // A size the program chose to fit a small screen is not the user's: the
    // user's is kept for the next, perhaps larger, screen.
    WindowSettings{windowFrameToStore(*this), isMaximized()}.write(ini);
}

void MainWindow::closeWindow()
{
    onStopClicked();
    for (const QString& message : closeDown())
        context_.prompts->error(ErrorTitle, message);
}

// What every close does once a run has stopped: the journal of unsaved
// points stays for the next start, the settings are stored and the port is
// released. The messages of what failed.
QStringList MainWindow::closeDown()
{
    QStringList messages;
    if (const QString journal = engine_.closing(); !journal.isEmpty())
        messages << journal;
    // The instrument is off; the journal's last work is waited for, but a
    // disk that does not answer does not keep the program from ending.
    if (!engine_.waitForJournal(JournalExitWait))
        messages << tr("The measurement journal %1 is still being written to a disk that does not answer; "
                       "Stepvane ends without waiting longer. The journal holds what the disk took.")
                        .arg(engine_.journalPath());
    if (const QString journal = engine_.takeJournalNotice(); !journal.isEmpty())
        messages << journal;
    unzoomAxisTexts();
    // Read-only, the settings file is the other program's.
    if (!context_.readOnly) {
        IniFile ini(settingsFilePath());
        writeSettings(ini);
        QString error;
        if (!ini.save(&error))
            messages << error;
    }
    // A failed write still lets the program end with the port released.
    engine_.closePort();
    return messages;
}

// SIGTERM, SIGHUP or SIGINT: the program ends without a question, as the
// desktop session or the terminal that sent it expects. A run stops as Stop
// stops it (the instrument off, the journal finished); points not saved stay
// in the journal and are offered at the next start. What failed goes to
// standard error: no one is there to answer a message box.
void MainWindow::endBySignal()
{
    if (closing_)
        return;
    closing_ = true;
    engine_.stop();
    for (const QString& message : closeDown())
        std::fprintf(stderr, "stepvane: %s\n", qPrintable(message));
    close();
}

bool MainWindow::confirmUnsavedData(const QString& preface)
{
    if (document().saved())
        return true;
    switch (context_.prompts->warningYesNoCancel(QStringLiteral("Warning"),
                                                 preface + tr("Data not saved. Save?"))) {
    case Prompts::Answer::Yes:
        // Only points that are now in a file may be replaced: a cancelled
        // save dialog ends the command like Cancel, and so does a failed write.
        return save() == SaveResult::Saved;
    case Prompts::Answer::No: reportJournal(engine_.pointsDiscarded()); return true;
    default: return false;
    }
}

MainWindow::SaveResult MainWindow::save()
{
    Prompts::FileRequest request;
    request.caption = tr("Save As");
    // The measurement's own file, once it has one: its folder and its name.
    const QString offered = document().fileName();
    request.directory = offered.isEmpty() ? document().initialDir() : QFileInfo(offered).absolutePath();
    request.selectedFile = offered;
    request.filters = {tr("Data Files (*.pem)")};
    request.defaultSuffix = QStringLiteral("pem");
    request.confirmOverwrite = true;
    const QString path = context_.prompts->saveFileName(request);
    if (path.isEmpty())
        return SaveResult::Cancelled;
    engine_.document().setFileName(path);
    const QString status = runStatusPanel->text();
    runStatusPanel->setText(tr("Saving"));

    QString error;
    bool written = false;
    try {
        written = writePemFile(path, pemWriteInput(), &error);
    } catch (const std::bad_alloc&) {
        error = tr("there is not enough memory to write the file");
    }
    if (!written) {
        // The previous file is whole; the points stay unsaved.
        runStatusPanel->setText(status);
        context_.prompts->error(ErrorTitle, tr("%1 could not be saved: %2").arg(path, error));
        return SaveResult::Failed;
    }
    reportJournal(engine_.pointsSaved());
    runStatusPanel->setText(status);
    setWindowTitle(documentTitle(path));
    recentMenu_.add(path);
    return SaveResult::Saved;
}

// The document as a save writes it now: the header texts, the memos and the
// points, with the factors and decimals of the axis fields as they stand.
PemWriteInput MainWindow::pemWriteInput()
{
    applyAxisFields();
    PemWriteInput file;
    file.header = fieldTexts();
    file.description = descriptionMemo->lines();
    file.program = programMemo->lines();
    file.curve = curveSnapshot();
    file.applied = document().applied();
    return file;
}

void MainWindow::applyPemHeader(const PemReadResult& file)
{
    for (const auto& [field, text] : file.assignments)
        setFieldText(documentField(field), text);
}

void MainWindow::openWithDialog()
{
    Prompts::FileRequest request;
    request.caption = tr("Open");
    request.directory = document().initialDir();
    request.filters = {tr("Data Files (*.pem)"), tr("All Files (*)")};
    const QString path = context_.prompts->openFileName(request);
    if (path.isEmpty())
        return;
    openFile(path);
}

MainWindow::OpenResult MainWindow::openFile(const QString& path,
                                            const std::function<void(const OpenResult&)>& decided)
{
    const auto result = [&decided](OpenResult::Kind kind, const QString& reason = {}) {
        const OpenResult r{kind, reason};
        if (decided)
            decided(r);
        return r;
    };
    // A certificate, a key or any other file that shares the name ".pem" is
    // refused before it is read, rather than shown as an empty measurement.
    // A name from outside is quoted in at most 200 characters.
    const QString name = quotedName(path);
    if (const QString why = notMeasurementFileReason(path); !why.isEmpty()) {
        const OpenResult refused =
            result(OpenResult::Kind::Refused, tr("not a Stepvane measurement: %1").arg(why));
        context_.prompts->error(ErrorTitle, tr("%1 is not a Stepvane measurement: %2.").arg(name, why));
        return refused;
    }
    const QString status = runStatusPanel->text();
    runStatusPanel->setText(tr("Loading"));
    PemReadResult file;
    QString error;
    // A file that cannot be read, or too large for the memory left, or a
    // read cancelled, leaves every field, text and point as it was, and a
    // running measurement goes on.
    const PemReadStatus read = readWithLoadWindow(path, file, &error, loadWindow_, *context_.clock,
                                                  loadWindowDelayMs_, [this] { return closing_; });
    runStatusPanel->setText(status);
    if (read == PemReadStatus::Cancelled)
        return result(OpenResult::Kind::Cancelled);
    if (read != PemReadStatus::Read) {
        const OpenResult refused =
            result(OpenResult::Kind::Refused, tr("could not be opened: %1").arg(error));
        context_.prompts->error(ErrorTitle, tr("%1 could not be opened: %2").arg(name, error));
        return refused;
    }
    // Measured points that are in no file yet are not replaced unasked:
    // the unsaved-data prompt comes first, and Cancel keeps everything.
    // With no points (after New, or a run stopped before its first point)
    // there is nothing to lose and nothing to ask.
    if (!document().points().empty() && !confirmUnsavedData())
        return result(OpenResult::Kind::Cancelled);
    if (runInProgress())
        onStopClicked();
    // The points are those of a file: nothing to ask before they are replaced.
    applyPemFile(file);
    engine_.document().setOpenedFile(QFileInfo(path).absoluteFilePath());
    setWindowTitle(documentTitle(path));
    const OpenResult opened = result(OpenResult::Kind::Opened);
    recentMenu_.add(path);
    if (const QString cut = pemTextCutNote(name, file); !cut.isEmpty())
        context_.prompts->error(ErrorTitle, cut);
    if (const QStringList notes = pemReadNotes(name, file); !notes.isEmpty())
        context_.prompts->error(ErrorTitle, notes.join(QLatin1Char('\n')));
    return opened;
}

void MainWindow::openHandedOverFiles(const QStringList& files, const HandOverReply& reply)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    for (qsizetype i = 0; i < files.size(); ++i)
        handedOverFiles_.append({files[i], reply, i});
    openWaitingFiles();
}

// A modal question (a file dialog, a message) waits for its answer in a
// loop of its own: the files wait until it has closed. The second start
// hears what became of each (the hand-over itself says that one waits).
void MainWindow::openWaitingFiles()
{
    if (closing_)
        return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, this, &MainWindow::openWaitingFiles);
        return;
    }
    while (!handedOverFiles_.isEmpty() && !closing_) {
        const HandedOverFile file = handedOverFiles_.takeFirst();
        openFile(file.path, [&file](const OpenResult& result) {
            using State = HandOverAnswer::State;
            const State state = result.kind == OpenResult::Kind::Opened ? State::Opened
                : result.kind == OpenResult::Kind::Refused              ? State::Refused
                                                                        : State::Cancelled;
            file.reply.answer(file.index, {state, result.reason});
        });
    }
}

// A file read is put into the window: header fields, memos and points,
// then the panels and the graph follow.
void MainWindow::applyPemFile(PemReadResult& file, bool recovered)
{
    applyPemHeader(file);
    applyAxisFields();
    applyPeriodField();
    applyCurrentField();
    // A text of more lines than the memos take (a file made by another
    // program) is cut there, and the user is told after the graph.
    const qsizetype descriptionLines = file.description.size(), programLines = file.program.size();
    if (descriptionLines > ProgramLineLimit)
        file.description.resize(ProgramLineLimit);
    if (programLines > ProgramLineLimit)
        file.program.resize(ProgramLineLimit);
    descriptionMemo->setLines(file.description);
    programMemo->setLines(file.program);
    std::vector<DataPoint> points;
    convertPemPoints(file, axes_.timeFactor, axes_.potFactor, document().period(), currentValue_, points);
    // A file holds no currents: they come from what the run applied, or,
    // in a file that keeps no record of it, from its program.
    if (!file.applied.empty())
        applyAppliedCurrents(file.applied, points);
    else if (const ParsedProgram program = runProgram(); program.ok() && !program.steps.empty())
        applyProgramCurrents(program.steps, points);
    AppliedRecord applied = std::move(file.applied);
    reportJournal(recovered ? engine_.recovered(std::move(points), std::move(applied))
                            : engine_.replacePoints(std::move(points), std::move(applied)));
    showPointCount();
    for (QLabel* panel : {analysisPanel, runStatusPanel, timePanel, currentPanel, potentialPanel})
        panel->clear();
    drawGraph();
    if (std::max(descriptionLines, programLines) > ProgramLineLimit)
        context_.prompts->error(
            ErrorTitle,
            tr("The description or the current program had more than %1 lines (%2 and %3): "
               "only the first %1 of each were taken. The file itself is unchanged.")
                .arg(numtext::intText(ProgramLineLimit), numtext::intText(descriptionLines),
                     numtext::intText(programLines)));
}

// New points in the store: the old pick goes, the count shows.
void MainWindow::showPointCount()
{
    examine_.forgetPick();
    pointCountPanel->setText(numtext::intText(document().points().size()));
}

void MainWindow::loadPoints(std::vector<DataPoint> points)
{
    engine_.loadPoints(std::move(points));
    showPointCount();
    drawGraph();
}

void MainWindow::newMeasurement()
{
    if (!confirmUnsavedData())
        return;
    // A running measurement goes on with its next point, at its own time.
    reportJournal(engine_.replacePoints({}));
    // No point is left to show: its number and values go, and so does the
    // pick. A running measurement keeps its current in currentPanel.
    for (QLabel* panel : {pointCountPanel, timePanel, potentialPanel})
        panel->clear();
    if (!runInProgress())
        currentPanel->clear();
    examine_.forgetPick();
    drawGraph();
    setWindowTitle(AppTitle);
}

// The window's close asks about unsaved points, whichever way it comes.
void MainWindow::exitProgram() { close(); }
