// The settings file at start and close, and the document commands New,
// Open, Save, Save As and Exit with the unsaved-data prompt.
#include "core/numbertext.h"
#include "data/inifile.h"
#include "data/pemfile.h"
#include "data/settingskeys.h"
#include "prompts.h"
#include "sdimain.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace sk = settingskeys;

namespace {

const QString AppTitle = QStringLiteral("Stepvane");
const QString ErrorTitle = QStringLiteral("Error");

// A unit text selects the row with exactly that text; no match leaves the
// selection as it was. Selecting from code runs no change handler.
void selectRow(QComboBox* list, const QString& text)
{
    // The match is exact and case-sensitive, so a stored unit text that differs from a row only in
    // case selects nothing. findText gives -1 when nothing matches, and the test below turns that
    // into no change.
    const int row = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0)
        list->setCurrentIndex(row);
}

// A row index outside the list leaves it without a selection.
void selectIndex(QComboBox* list, int row)
{
    // Example: a stored working mode of 5 in a list of three rows gives index -1, which clears the
    // selection instead of keeping the row that was shown.
    list->setCurrentIndex(row >= 0 && row < list->count() ? row : -1);
}

// The lines of a memo as the user sees them: none for an empty text, and a
// final line break does not start a line of its own.
QStringList memoLines(const QPlainTextEdit* memo)
{
    // Example: "a\nb\n" gives ["a","b"], not ["a","b",""]. Only one final break is dropped, so
    // "a\n\n" still ends with an empty line.
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void setMemoLines(QPlainTextEdit* memo, const QStringList& lines)
{
    // This is the inverse of memoLines: the lines are joined with single breaks and no final
    // break, so an empty list gives an empty memo.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

QString fileNameOnly(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

// Fills the parameter fields from the Setup section, derives the period and current from them,
// resets the view and document flags, and opens the port driver. The controls must already exist,
// and context_.port must be set.
void TSDIAppForm::FormCreate()
{
    // Rows 0 are chosen first, so a stored potential or time unit that matches no row still leaves
    // a unit selected.
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    {
        // The block limits the settings reader to these reads, so it ends before SetPeriod and
        // SetCurrent run.
        const IniFile ini(settingsFilePath());
        const auto setup = sk::Setup;
        Edit2->setText(sk::read(ini, setup, sk::PotentialMin));
        Edit3->setText(sk::read(ini, setup, sk::PotentialMax));
        selectRow(ComboBox1, sk::read(ini, setup, sk::PotentialUnits));
        Edit4->setText(sk::read(ini, setup, sk::TimeMin));
        Edit5->setText(sk::read(ini, setup, sk::TimeMax));
        selectRow(ComboBox2, sk::read(ini, setup, sk::TimeUnits));
        Edit6->setText(sk::read(ini, setup, sk::Period));
        selectRow(ComboBox3, sk::read(ini, setup, sk::PeriodUnits));
        Edit7->setText(sk::read(ini, setup, sk::Damping));
        selectRow(ComboBox4, sk::read(ini, setup, sk::DampingUnits));
        Edit8->setText(sk::read(ini, setup, sk::Current));
        selectRow(ComboBox6, sk::read(ini, setup, sk::CurrentUnits));
        selectIndex(ComboBox5, sk::read(ini, setup, sk::WorkingMode));
        StopIfMaxTime->setChecked(sk::read(ini, setup, sk::StopMax));
        // The stored analysis choice goes through applyAnalysisMode instead of being assigned to
        // AnalysisMode directly.
        applyAnalysisMode(sk::read(ini, setup, sk::Analysis));
        // InitialDir is the folder where the Open and Save dialogs start. writeSettings replaces
        // it at close with the folder of the last confirmed save name.
        InitialDir = sk::read(ini, setup, sk::InitialDir);
        setMemoLines(Memo1, sk::readTextLines(ini, sk::Info));
        setMemoLines(Memo2, sk::readTextLines(ini, sk::Program));
    }
    SetPeriod();
    // The current was converted while its unit had no row yet: once more now.
    SetCurrent();
    Zooming = false;
    Zoomed = false;
    CursorShown = false;
    DataSaved = true;
    // With Activated false, the first FormActivate loads the graph, page, hardware and calibration
    // settings.
    Activated = false;
    // The driver wraps the port backend from the context. It is opened here and closed in
    // FormClose.
    PortDriver = std::make_unique<TVicPort>(*context_.port);
    PortDriver->Open();
}

void TSDIAppForm::FormActivate()
{
    // Activation comes again each time the window regains focus, and this flag makes the loading
    // below happen once.
    if (Activated)
        return;
    Activated = true;
    const IniFile ini(settingsFilePath());
    ColorGBkg = sk::read(ini, sk::GraphSetup, sk::ColorGBkg);
    ColorCLine = sk::read(ini, sk::GraphSetup, sk::ColorCLine);
    ColorFLine = sk::read(ini, sk::GraphSetup, sk::ColorFLine);
    ColorPLine = sk::read(ini, sk::GraphSetup, sk::ColorPLine);

    // The page setup is shared through the context with the print dialog, so its fields are
    // written in place.
    PageSetupHolder& page = *context_.pageSetup;
    page.left = sk::read(ini, sk::PageSetup, sk::Left);
    page.top = sk::read(ini, sk::PageSetup, sk::Top);
    page.right = sk::read(ini, sk::PageSetup, sk::Right);
    page.bottom = sk::read(ini, sk::PageSetup, sk::Bottom);
    FrameColor = sk::read(ini, sk::PageSetup, sk::FrameColor);
    FrameWidth = sk::read(ini, sk::PageSetup, sk::FrameWidth);
    LineColor = sk::read(ini, sk::PageSetup, sk::LineColor);
    LineWidth = sk::read(ini, sk::PageSetup, sk::LineWidth);
    page.landscape = sk::read(ini, sk::PageSetup, sk::Orientation) != 0;
    PrintFont.setFamily(sk::read(ini, sk::PageSetup, sk::FontName));
    const int size = sk::read(ini, sk::PageSetup, sk::FontSize);
    // A stored size of 0 or less keeps the font's current point size.
    if (size > 0)
        PrintFont.setPointSize(size);
    PrintFontColor = sk::read(ini, sk::PageSetup, sk::FontColor);
    // Only the low 8 bits of the stored character set are kept; for example, 0x1A2 becomes 0xA2.
    PrintCharacterSet = sk::read(ini, sk::PageSetup, sk::CharacterSet) & 0xFF;
    const QString style = sk::read(ini, sk::PageSetup, sk::FontStyle);
    // Tracing the branch: the bold style turns bold on and italic off, the italic style the
    // reverse, and bold-italic turns both on. Any other text, empty included, leaves bold and
    // italic as they were.
    if (style == sk::FontStyleBold || style == sk::FontStyleItalic ||
        style == sk::FontStyleBoldItalic) {
        PrintFont.setBold(style != sk::FontStyleItalic);
        PrintFont.setItalic(style != sk::FontStyleBold);
    }
    page.printGrid = sk::read(ini, sk::PageSetup, sk::PrintGrid);

    // A stored hardware choice other than 0 or 1 becomes -1, meaning no selection.
    auto selection = [](int row) { return row == 0 || row == 1 ? row : -1; };
    context_.hardwareSelection->timer = selection(sk::read(ini, sk::HardwareSetup, sk::Timer));
    context_.hardwareSelection->galvanostat =
        selection(sk::read(ini, sk::HardwareSetup, sk::Galvanostat));

    StoredCalibration& cal = *context_.calibration;
    // Calibration values stay as texts. A missing key takes the zero or factor default, range by
    // range.
    for (int range = 0; range < sk::CurrentCalibrationRanges; ++range) {
        cal.currentZeros[range] = ini.readString(sk::CurrentCalibration, sk::zeroKey(range), sk::ZeroDefault);
        cal.currentFactors[range] = ini.readString(sk::CurrentCalibration, sk::factorKey(range), sk::FactorDefault);
    }
    for (int range = 0; range < sk::PotentialCalibrationRanges; ++range) {
        cal.potentialZeros[range] = ini.readString(sk::PotentialCalibration, sk::zeroKey(range), sk::ZeroDefault);
        cal.potentialFactors[range] = ini.readString(sk::PotentialCalibration, sk::factorKey(range), sk::FactorDefault);
    }
}

// This mirrors FormCreate and FormActivate. The unit texts are written as the rows show them, so
// selectRow finds them again at the next start.
void TSDIAppForm::writeSettings(IniFile& ini)
{
    ini.writeInteger(sk::GraphSetup, sk::ColorGBkg.name, ColorGBkg);
    ini.writeInteger(sk::GraphSetup, sk::ColorCLine.name, ColorCLine);
    ini.writeInteger(sk::GraphSetup, sk::ColorFLine.name, ColorFLine);
    ini.writeInteger(sk::GraphSetup, sk::ColorPLine.name, ColorPLine);

    const auto setup = sk::Setup;
    ini.writeString(setup, sk::PotentialMin.name, Edit2->text());
    ini.writeString(setup, sk::PotentialMax.name, Edit3->text());
    ini.writeString(setup, sk::PotentialUnits.name, ComboBox1->currentText());
    ini.writeString(setup, sk::TimeMin.name, Edit4->text());
    ini.writeString(setup, sk::TimeMax.name, Edit5->text());
    ini.writeString(setup, sk::TimeUnits.name, ComboBox2->currentText());
    ini.writeString(setup, sk::Period.name, Edit6->text());
    ini.writeString(setup, sk::PeriodUnits.name, ComboBox3->currentText());
    ini.writeString(setup, sk::Damping.name, Edit7->text());
    ini.writeString(setup, sk::DampingUnits.name, ComboBox4->currentText());
    ini.writeString(setup, sk::Current.name, Edit8->text());
    ini.writeString(setup, sk::CurrentUnits.name, ComboBox6->currentText());
    ini.writeInteger(setup, sk::WorkingMode.name, ComboBox5->currentIndex());
    ini.writeBool(setup, sk::StopMax.name, StopIfMaxTime->isChecked());
    ini.writeInteger(setup, sk::Analysis.name, AnalysisMode);
    // Example: a last save to /data/run1.pem stores "/data/". If nothing was saved this session,
    // SaveFileName is empty and an empty text is written.
    ini.writeString(setup, sk::InitialDir.name,
                    SaveFileName.isEmpty() ? QString()
                                           : QFileInfo(SaveFileName).absolutePath() + QLatin1Char('/'));

    ini.writeInteger(sk::HardwareSetup, sk::Timer.name, context_.hardwareSelection->timer);
    ini.writeInteger(sk::HardwareSetup, sk::Galvanostat.name, context_.hardwareSelection->galvanostat);

    // Because memoLines drops the final break, a memo that ends with a break gains no empty line
    // with each close and start.
    sk::writeTextLines(ini, sk::Info, memoLines(Memo1));
    sk::writeTextLines(ini, sk::Program, memoLines(Memo2));

    const PageSetupHolder& page = *context_.pageSetup;
    ini.writeString(sk::PageSetup, sk::Left.name, page.left);
    ini.writeString(sk::PageSetup, sk::Top.name, page.top);
    ini.writeString(sk::PageSetup, sk::Right.name, page.right);
    ini.writeString(sk::PageSetup, sk::Bottom.name, page.bottom);
    ini.writeInteger(sk::PageSetup, sk::FrameColor.name, FrameColor);
    ini.writeInteger(sk::PageSetup, sk::LineColor.name, LineColor);
    ini.writeInteger(sk::PageSetup, sk::Orientation.name, page.landscape ? 1 : 0);
    ini.writeString(sk::PageSetup, sk::FontName.name, PrintFont.family());
    ini.writeInteger(sk::PageSetup, sk::FontSize.name, PrintFont.pointSize());
    ini.writeInteger(sk::PageSetup, sk::FontColor.name, PrintFontColor);
    ini.writeInteger(sk::PageSetup, sk::CharacterSet.name, PrintCharacterSet);
    ini.writeInteger(sk::PageSetup, sk::LineWidth.name, LineWidth);
    ini.writeInteger(sk::PageSetup, sk::FrameWidth.name, FrameWidth);
    // Only the styles the key can name are written; another (e.g. underline)
    // keeps the stored one.
    if (!PrintFont.underline() && !PrintFont.strikeOut()) {
        const bool bold = PrintFont.bold(), italic = PrintFont.italic();
        ini.writeString(sk::PageSetup, sk::FontStyle.name,
                        bold && italic ? QString(sk::FontStyleBoldItalic)
                        : bold         ? QString(sk::FontStyleBold)
                        : italic       ? QString(sk::FontStyleItalic)
                                       : QString());
    }
    ini.writeBool(sk::PageSetup, sk::PrintGrid.name, page.printGrid);
}

// The steps run in order: stop any run, close the journal, restore the unzoomed axis texts, write
// the settings, then release the port.
void TSDIAppForm::FormClose()
{
    BitBtn3Click();
    journalClosing();
    // UnzoomTexts holds the texts from before the first zoom, in the order Edit4, Edit5, Edit2,
    // Edit3. So the settings keep the unzoomed limits, not the zoomed ones.
    if (Zoomed) {
        Edit4->setText(UnzoomTexts[0]);
        Edit5->setText(UnzoomTexts[1]);
        Edit2->setText(UnzoomTexts[2]);
        Edit3->setText(UnzoomTexts[3]);
    }
    {
        IniFile ini(settingsFilePath());
        writeSettings(ini);
        QString error;
        // A failed write is reported, but the close goes on.
        if (!ini.save(&error))
            context_.prompts->error(ErrorTitle, error);
    }
    // A failed write still lets the program end with the port released.
    if (PortDriver) {
        PortDriver->Close();
        PortDriver.reset();
    }
}

// Returns true when the caller may go on: nothing is unsaved, the user saved, or the user
// declined. Cancel, or any other answer, returns false.
bool TSDIAppForm::ConfirmUnsavedData()
{
    if (DataSaved)
        return true;
    switch (context_.prompts->warningYesNoCancel(QStringLiteral("Warning"),
                                                 tr("Data not saved. Save?"))) {
    // Example: Yes, then Cancel in the save dialog, returns true, and the command goes on with the
    // points still unsaved.
    case Prompts::Answer::Yes:
        // A cancelled save dialog lets the command go on; a failed write ends it.
        return FileSave1Execute() != SaveResult::Failed;
    case Prompts::Answer::No:
        // Declining tells the journal the points are given up, so they are not offered back at the
        // next start.
        journalDiscarded();
        return true;
    default:
        return false;
    }
}

// A file name is always asked for, so Save acts as Save As. The dialog starts in InitialDir with
// the last confirmed name proposed.
TSDIAppForm::SaveResult TSDIAppForm::FileSave1Execute()
{
    Prompts::FileRequest request;
    request.caption = tr("Save As");
    request.directory = InitialDir;
    request.selectedFile = SaveFileName;
    request.filters = {tr("Data Files (*.pem)")};
    request.defaultSuffix = QStringLiteral("pem");
    request.confirmOverwrite = true;
    const QString path = context_.prompts->saveFileName(request);
    if (path.isEmpty())
        return SaveResult::Cancelled;
    // The name is kept even if the write below fails, so the next dialog proposes it again.
    SaveFileName = path;
    // The status text is kept so it can be restored after both success and failure.
    SavedStatus = Panel5->text();
    Panel5->setText(tr("Saving"));

    const PemWriteInput file = pemWriteInput();
    QString error;
    if (!writePemFile(path, file, &error)) {
        // The previous file is whole; the points stay unsaved.
        Panel5->setText(SavedStatus);
        context_.prompts->error(ErrorTitle, tr("%1 could not be saved: %2").arg(path, error));
        return SaveResult::Failed;
    }
    DataSaved = true;
    Panel5->setText(SavedStatus);
    setWindowTitle(AppTitle + QStringLiteral(" -  - [") + fileNameOnly(path) + QLatin1Char(']'));
    // The journal hears of the save only after the file is written, so after a failed write the
    // points are still in the journal.
    journalSaved();
    return SaveResult::Saved;
}

// The document as a save writes it now: the header texts, the memos and the
// points, with the factors and decimals of the axis fields as they stand.
PemWriteInput TSDIAppForm::pemWriteInput()
{
    // XYFactors runs first, so the factors and decimals copied below match the axis fields as they
    // are now.
    XYFactors();
    PemWriteInput file;
    file.header = {Edit4->text(), Edit5->text(), ComboBox2->currentText(),
                   Edit2->text(), Edit3->text(), ComboBox1->currentText(),
                   Edit6->text(), ComboBox3->currentText(),
                   Edit7->text(), ComboBox4->currentText(),
                   Edit8->text(), ComboBox6->currentText()};
    file.description = memoLines(Memo1);
    file.program = memoLines(Memo2);
    // This is a pointer into Measurement's storage, not a copy. The result must be used before the
    // points change, as FileSave1Execute does at once.
    file.points = Measurement.Points.data();
    file.pointCount = Measurement.PointCount;
    file.timeFactor = Axes.TimeFactor;
    file.potFactor = Axes.PotFactor;
    file.timeDecimals = Axes.TimeDecimals;
    file.potDecimals = Axes.PotDecimals;
    return file;
}

void TSDIAppForm::applyPemHeader(const PemReadResult& file)
{
    // Only the fields present in the file are set, in file order. A field the file lacks keeps its
    // text, a repeated field ends with its last value, and a unit matching no row keeps the
    // current row.
    for (const auto& [field, text] : file.assignments) {
        switch (field) {
        case PemField::TimeMin: Edit4->setText(text); break;
        case PemField::TimeMax: Edit5->setText(text); break;
        case PemField::TimeUnit: selectRow(ComboBox2, text); break;
        case PemField::PotMin: Edit2->setText(text); break;
        case PemField::PotMax: Edit3->setText(text); break;
        case PemField::PotUnit: selectRow(ComboBox1, text); break;
        case PemField::Period: Edit6->setText(text); break;
        case PemField::PeriodUnit: selectRow(ComboBox3, text); break;
        case PemField::Damping: Edit7->setText(text); break;
        case PemField::DampingUnit: selectRow(ComboBox4, text); break;
        case PemField::Current: Edit8->setText(text); break;
        case PemField::CurrentUnit: selectRow(ComboBox6, text); break;
        }
    }
}

void TSDIAppForm::FileOpen1Execute()
{
    Prompts::FileRequest request;
    request.caption = tr("Open");
    request.directory = InitialDir;
    request.filters = {tr("Data Files (*.pem)"), tr("All Files (*)")};
    const QString path = context_.prompts->openFileName(request);
    if (path.isEmpty())
        return;
    // A run is stopped before the file is read, so it ends even when reading then fails.
    if (Timer1->isActive())
        BitBtn3Click();
    const QString status = Panel5->text();
    Panel5->setText(tr("Loading"));
    // The whole file is read before anything is changed: a file that cannot
    // be read leaves every field, text and point as it was.
    PemReadResult file;
    QString error;
    if (!readPemFile(path, file, &error)) {
        Panel5->setText(status);
        context_.prompts->error(ErrorTitle, tr("%1 could not be opened: %2").arg(path, error));
        return;
    }
    applyPemFile(file);
    // The journal is told that its points no longer match the ones shown.
    journalPointsReplaced();
    setWindowTitle(AppTitle + QStringLiteral(" - [") + fileNameOnly(path) + QLatin1Char(']'));
}

// A file read is put into the window: header fields, memos and points, then
// the panels and the graph follow.
void TSDIAppForm::applyPemFile(const PemReadResult& file)
{
    // The order matters. XYFactors, SetPeriod and SetCurrent must run after the header is applied,
    // so convertPemPoints scales the file's points with the new Axes factors, Period and
    // CurrentValue.
    applyPemHeader(file);
    XYFactors();
    SetPeriod();
    SetCurrent();
    setMemoLines(Memo1, file.description);
    setMemoLines(Memo2, file.program);
    std::vector<TDataPoint> points;
    convertPemPoints(file, Axes.TimeFactor, Axes.PotFactor, Measurement.Period, CurrentValue, points);
    Measurement.setPoints(std::move(points));
    // Panel3 reads PointCount after setPoints has taken the converted points.
    Panel3->setText(numtext::intText(Measurement.PointCount));
    // These panels described the old points, so they are cleared until a new pick or analysis
    // fills them.
    for (QLabel* panel : {Panel4, Panel5, Panel6, Panel7, Panel8})
        panel->clear();
    DrawGraph();
}

// New clears only the points. The fields, memos and SaveFileName stay as they are.
void TSDIAppForm::FileNew1Execute()
{
    if (!ConfirmUnsavedData())
        return;
    // A running measurement goes on storing from index 0.
    Measurement.clearPoints();
    journalPointsReplaced();
    DataSaved = false;
    DrawGraph();
    setWindowTitle(AppTitle);
}

void TSDIAppForm::FileExit1Execute()
{
    if (!ConfirmUnsavedData())
        return;
    // The unsaved prompt has already been answered here, before close() starts the window's close
    // handling.
    close();
}
