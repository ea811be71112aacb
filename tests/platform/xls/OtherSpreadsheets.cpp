// Writes test workbooks with LibreOffice Calc (headless soffice) and python3-xlwt.
#include "tests/platform/xls/OtherSpreadsheets.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace gridtest {
namespace {

// A profile's first start is slow on a loaded machine.
constexpr int kSofficeTimeoutMs = 240000;
constexpr int kPythonTimeoutMs = 60000;

// Each char is copied byte by byte, so UTF-8 sequences pass through intact and only the four
// listed characters are replaced, e.g. "<b>&amp;" becomes "&lt;b&gt;&amp;amp;". Apostrophes are
// left alone because every attribute written here is double-quoted.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// 0x00BBGGRR as "#rrggbb".
std::string cssColour(int32_t vb) {
    // Seven characters for "#rrggbb" plus the terminator snprintf writes.
    char text[8];
    // The low byte is red, so the bytes are printed in reverse of their storage order: 197 | 206
    // << 8 | 217 << 16 gives "#c5ced9", and 0x0000FF gives "#ff0000".
    std::snprintf(text, sizeof text, "#%02x%02x%02x", vb & 0xFF, (vb >> 8) & 0xFF, (vb >> 16) & 0xFF);
    return text;
}

// Builds one style name per pair of optional colours, with "a" for an absent one, e.g. white fore
// and black back gives "s16777215_0". Cells with the same pair share one automatic style, and the
// same name is computed again when the cell is written.
std::string styleName(const platform::xls::Cell& c) {
    return "s" + (c.foreColour ? std::to_string(*c.foreColour) : std::string("a")) + "_" +
           (c.backColour ? std::to_string(*c.backColour) : std::string("a"));
}

// Builds a one-table flat OpenDocument spreadsheet. It first gathers the distinct colour styles
// and the grid's extent, then writes the styles, then every row and column up to that extent.
// OpenDocument places cells by their order in a row, so gaps must be filled for each cell to keep
// its position.
std::string flatOds(const platform::xls::Sheet& sheet) {
    // The map drops duplicate names and keeps the first cell seen for each, which is enough
    // because only that cell's colours are read. The map's ordering makes the style list come out
    // the same on every run.
    std::map<std::string, const platform::xls::Cell*> styles;
    // One past the largest row and column index seen, taken separately: cells at (0,5) and (49,0)
    // give 50 rows by 6 columns. An empty sheet gives 0 and 0, so the table has no rows.
    int rows = 0, columns = 0;
    for (const auto& [at, cell] : sheet.cells) {
        styles.emplace(styleName(cell), &cell);
        rows = std::max(rows, at.first + 1);
        columns = std::max(columns, at.second + 1);
    }
    // Declares the office, style, text, table and fo prefixes that the styles and body below use.
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
        "<office:automatic-styles>\n";
    // Each distinct pair becomes one table-cell style. A pair with neither colour still gets an
    // empty style, so the name that cells refer to always exists.
    for (const auto& [name, cell] : styles) {
        x += "<style:style style:name=\"" + name + "\" style:family=\"table-cell\">";
        // The background goes in cell properties and the foreground in text properties, since
        // fo:color applies to the text.
        if (cell->backColour)
            x +=
                "<style:table-cell-properties fo:background-color=\"" + cssColour(*cell->backColour) + "\"/>";
        if (cell->foreColour)
            x += "<style:text-properties fo:color=\"" + cssColour(*cell->foreColour) + "\"/>";
        x += "</style:style>\n";
    }
    // The sheet name goes into an attribute, so it is escaped like the cell texts.
    x += "</office:automatic-styles>\n<office:body><office:spreadsheet>\n<table:table table:name=\"" +
         xmlEscaped(sheet.name) + "\">\n";
    for (int r = 0; r < rows; ++r) {
        x += "<table:table-row>";
        for (int c = 0; c < columns; ++c) {
            const auto it = sheet.cells.find({r, c});
            // A bare cell keeps the following cells in their columns.
            if (it == sheet.cells.end()) {
                x += "<table:table-cell/>";
                continue;
            }
            x += "<table:table-cell table:style-name=\"" + styleName(it->second) + "\"";
            // A cell without text is still written with its style, so its colours survive, but it
            // carries no value type.
            if (it->second.text.empty())
                x += "/>";
            else
                x += " office:value-type=\"string\"><text:p>" + xmlEscaped(it->second.text) +
                     "</text:p></table:table-cell>";
        }
        x += "</table:table-row>\n";
    }
    x += "</table:table>\n</office:spreadsheet></office:body></office:document>\n";
    return x;
}

// Runs python3 with the script passed through -c, so the script's sys.argv[1] onward are the given
// arguments. It fails on a timeout, a failed start, a crash or a non-zero exit, and then puts Qt's
// error string and the script's stderr in error. Stdout is handed back only on success.
bool runPython(const QString& script, const QStringList& arguments, QByteArray& output, std::string& error) {
    QProcess python;
    python.start("/usr/bin/python3", QStringList{"-c", script} + arguments);
    // waitForFinished returns false both when the time runs out and when the process never
    // started.
    if (!python.waitForFinished(kPythonTimeoutMs) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        error = "python3: " + python.errorString().toStdString() + " " +
                python.readAllStandardError().toStdString();
        return false;
    }
    output = python.readAllStandardOutput();
    return true;
}

// Reads the sheet spec as JSON from argv[2] and saves to argv[1]. Black, white and red use xlwt's
// named palette entries. Any other colour claims a palette slot counting down from 0x3F, redefined
// by splitting 0x00BBGGRR into red, green and blue; the first such colour, 197,206,217, takes
// 0x3F. One XFStyle is built per (fore, back) pair. A background becomes a solid pattern whose
// pattern colour is the fill. free is a list so the nested function can change it.
constexpr const char* kXlwtScript = R"(
import json, sys, xlwt
spec = json.loads(sys.argv[2])
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet(spec['name'])
named = {0x000000: 'black', 0xFFFFFF: 'white', 0x0000FF: 'red'}
indexes, free = {}, [0x3F]
def index(vb):
    if vb in named:
        return xlwt.Style.colour_map[named[vb]]
    if vb not in indexes:
        indexes[vb] = free[0]
        book.set_colour_RGB(free[0], vb & 0xFF, (vb >> 8) & 0xFF, (vb >> 16) & 0xFF)
        free[0] -= 1
    return indexes[vb]
styles = {}
for cell in spec['cells']:
    key = (cell['f'], cell['b'])
    if key not in styles:
        style = xlwt.XFStyle()
        if cell['f'] is not None:
            style.font = xlwt.Font()
            style.font.colour_index = index(cell['f'])
        if cell['b'] is not None:
            style.pattern = xlwt.Pattern()
            style.pattern.pattern = xlwt.Pattern.SOLID_PATTERN
            style.pattern.pattern_fore_colour = index(cell['b'])
        styles[key] = style
    sheet.write(cell['r'], cell['c'], cell['t'], styles[key])
book.save(sys.argv[1])
)";

// Opens the file as a compound document with xlrd and prints the total size of the directory entry
// named "workbook" in any case. With no such entry the indexing raises, python exits non-zero and
// runPython reports failure.
constexpr const char* kStreamSizeScript = R"(
import sys, xlrd.compdoc
doc = xlrd.compdoc.CompDoc(open(sys.argv[1], 'rb').read(), logfile=sys.stderr)
print([d.tot_size for d in doc.dirlist if d.name.lower() == 'workbook'][0])
)";

// An absent colour becomes JSON null, which the xlwt script reads as None and so leaves that part
// of the style unset.
QJsonValue colour(const std::optional<int32_t>& c) { return c ? QJsonValue(*c) : QJsonValue(); }

// Flat OpenDocument texts converted to .xls by one headless soffice run under the locale.
struct FlatDocument {
    std::filesystem::path file;  // the .xls to write
    // The complete flat OpenDocument text to convert.
    std::string fods;
};

// Writes every source into work/fods, converts them all to work/xls in one soffice run, then moves
// each result to its destination. The profile lives in work/profile and HOME points at work, so
// every run starts from its own directory.
bool convertWithLibreOffice(const std::vector<FlatDocument>& documents, const std::filesystem::path& work,
                            const std::string& locale, std::string& error) {
    const std::filesystem::path sources = work / "fods", converted = work / "xls";
    std::filesystem::create_directories(sources);
    std::filesystem::create_directories(converted);
    // soffice reads the rest of the list as input files, so the sources are appended after these
    // options.
    QStringList arguments{
        "--headless",
        "--norestore",
        QString::fromStdString("-env:UserInstallation=file://" + (work / "profile").string()),
        "--convert-to",
        "xls",
        "--outdir",
        QString::fromStdString(converted.string())};
    for (const FlatDocument& d : documents) {
        // The source is named after the target's stem, so the converted file's name is
        // predictable: .../xls/libreoffice_one_row.xls is written as fods/libreoffice_one_row.fods
        // and comes out as xls/libreoffice_one_row.xls.
        const std::filesystem::path source = sources / d.file.stem().concat(".fods");
        // The temporary stream is flushed and closed at the end of this statement, before soffice
        // starts.
        std::ofstream(source, std::ios::binary | std::ios::trunc) << d.fods;
        arguments << QString::fromStdString(source.string());
    }
    QProcess soffice;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(work.string()));
    // With a locale given, the LC_ variables and LANGUAGE are removed so LANG alone decides it. An
    // empty locale keeps the caller's environment as it is.
    if (!locale.empty()) {
        for (const QString& name : environment.keys())
            if (name.startsWith("LC_") || name == "LANGUAGE") environment.remove(name);
        environment.insert("LANG", QString::fromStdString(locale));
    }
    soffice.setProcessEnvironment(environment);
    // Merging the channels lets one readAll collect both stdout and stderr for the error text.
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start("soffice", arguments);
    // A timeout or a failed start makes waitForFinished false. Only the exit code is checked after
    // a finish. On failure the process is killed and awaited so no soffice is left running.
    if (!soffice.waitForFinished(kSofficeTimeoutMs) || soffice.exitCode() != 0) {
        error = "soffice: " + soffice.errorString().toStdString() + " " + soffice.readAll().toStdString();
        soffice.kill();
        soffice.waitForFinished();
        return false;
    }
    // soffice can exit with 0 without writing a file, so each expected output is checked and its
    // messages are kept for the error.
    const std::string said = soffice.readAll().toStdString();
    for (const FlatDocument& d : documents) {
        const std::filesystem::path made = converted / d.file.stem().concat(".xls");
        // The first missing output stops the loop, and the files already moved stay at their
        // destinations.
        if (!std::filesystem::exists(made)) {
            error = "soffice wrote no " + made.string() + ": " + said;
            return false;
        }
        std::filesystem::create_directories(d.file.parent_path());
        // std::filesystem::rename throws filesystem_error rather than returning false if the move
        // fails.
        std::filesystem::rename(made, d.file);
    }
    return true;
}

// The formulas carry only table:formula with no stored results, so Calc has to compute them during
// conversion. Quotes, & and > are written as entities inside the attributes.
constexpr const char* kFiguresFods = R"FODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Relevés">
<table:table-row>
<table:table-cell office:value-type="string"><text:p>marker-text</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="4217"/>
<table:table-cell office:value-type="float" office:value="3.25"/>
<table:table-cell table:formula="of:=[.C1]*2"/>
<table:table-cell table:formula="of:=[.B1]&gt;1"/>
<table:table-cell table:formula="of:=1/0"/>
</table:table-row>
<table:table-row>
<table:table-cell table:formula="of:=&quot;ab&quot;&amp;&quot;cd&quot;"/>
<table:table-cell office:value-type="float" office:value="0.1"/>
<table:table-cell office:value-type="float" office:value="1E+20"/>
<table:table-cell office:value-type="float" office:value="-123456789"/>
<table:table-cell table:formula="of:=TRUE()"/>
<table:table-cell table:formula="of:=1=2"/>
</table:table-row>
</table:table>
<table:table table:name="Notes">
<table:table-row><table:table-cell office:value-type="string"><text:p>note</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)FODS";

// xlwt.Formula stores no cached result. F1 is a plain string, and Python's True and False are
// written by xlwt as boolean cells.
constexpr const char* kFiguresXlwtScript = R"PY(
import sys, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Relevés')
for column, value in enumerate(['marker-text', 4217, 3.25, xlwt.Formula('C1*2'), xlwt.Formula('B1>1'), '#DIV/0!']):
    sheet.write(0, column, value)
for column, value in enumerate([xlwt.Formula('"ab"&"cd"'), 0.1, 1e20, -123456789, True, False]):
    sheet.write(1, column, value)
book.add_sheet('Notes').write(0, 0, 'note')
book.save(sys.argv[1])
)PY";

// The named number styles ND, NT, NP, NP2 and NB are attached to cells through the table-cell
// styles cD to cB. Dates and times are given as ISO values (a date and a PT duration), which Calc
// stores as serial numbers.
constexpr const char* kFormattedFods = R"FODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles>
<number:date-style style:name="ND"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
<number:time-style style:name="NT"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<number:percentage-style style:name="NP"><number:number number:decimal-places="0" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:percentage-style style:name="NP2"><number:number number:decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:boolean-style style:name="NB"><number:boolean/></number:boolean-style>
<style:style style:name="cD" style:family="table-cell" style:data-style-name="ND"/>
<style:style style:name="cT" style:family="table-cell" style:data-style-name="NT"/>
<style:style style:name="cP" style:family="table-cell" style:data-style-name="NP"/>
<style:style style:name="cP2" style:family="table-cell" style:data-style-name="NP2"/>
<style:style style:name="cB" style:family="table-cell" style:data-style-name="NB"/>
</office:styles>
<office:body><office:spreadsheet>
<table:table table:name="Sheet1">
<table:table-row>
<table:table-cell table:style-name="cD" office:value-type="date" office:date-value="2026-12-10"/>
<table:table-cell table:style-name="cT" office:value-type="time" office:time-value="PT04H08M10S"/>
<table:table-cell table:style-name="cP" office:value-type="percentage" office:value="0.25"/>
<table:table-cell table:style-name="cP2" office:value-type="percentage" office:value="0.125"/>
<table:table-cell table:style-name="cB" office:value-type="boolean" office:boolean-value="true"/>
<table:table-cell table:style-name="cB" office:value-type="boolean" office:boolean-value="false"/>
</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)FODS";

// The values are the serials Calc would store. 46366 is 10 December 2026 in the 1900 date system,
// since 2026-01-01 is 46023 and the tenth of December is 343 days later. 0.17233796296296297 is
// 14890 seconds (4h 8m 10s) divided by 86400.
constexpr const char* kFormattedXlwtScript = R"PY(
import sys, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('Sheet1')
cells = [(46366, 'DD/MM/YYYY'), (0.17233796296296297, 'HH:MM:SS'), (0.25, '0%'), (0.125, '0.00%'),
         (1, '"VRAI";"VRAI";"FAUX"'), (0, '"VRAI";"VRAI";"FAUX"'), (46366, 'DD MMMM YYYY'), (0.5, 'h:mm AM/PM')]
for column, (value, code) in enumerate(cells):
    sheet.write(0, column, value, xlwt.easyxf(num_format_str=code))
book.save(sys.argv[1])
)PY";

}  // namespace

bool writeFormattedWithLibreOffice(const std::filesystem::path& file, const std::filesystem::path& work,
                                   const std::string& locale, std::string& error) {
    return convertWithLibreOffice({{file, kFormattedFods}}, work, locale, error);
}

// The script only saves, so the target's directory is created here first. Stdout is not used.
bool writeFormattedWithXlwt(const std::filesystem::path& file, std::string& error) {
    std::filesystem::create_directories(file.parent_path());
    QByteArray output;
    return runPython(kFormattedXlwtScript, {QString::fromStdString(file.string())}, output, error);
}

// All the workbooks go through one soffice run with no locale override.
bool writeWithLibreOffice(const std::vector<Wanted>& workbooks, const std::filesystem::path& work,
                          std::string& error) {
    std::vector<FlatDocument> documents;
    for (const Wanted& w : workbooks) documents.push_back({w.file, flatOds(w.sheet)});
    return convertWithLibreOffice(documents, work, {}, error);
}

bool writeFiguresWithLibreOffice(const std::filesystem::path& file, const std::filesystem::path& work,
                                 const std::string& locale, std::string& error) {
    return convertWithLibreOffice({{file, kFiguresFods}}, work, locale, error);
}

bool writeFiguresWithXlwt(const std::filesystem::path& file, std::string& error) {
    std::filesystem::create_directories(file.parent_path());
    QByteArray output;
    return runPython(kFiguresXlwtScript, {QString::fromStdString(file.string())}, output, error);
}

// Cells are sent in the map's order as objects with keys r, c, t, f and b. The compact JSON goes
// in as argv[2], after the target path in argv[1].
bool writeWithXlwt(const Wanted& workbook, std::string& error) {
    std::filesystem::create_directories(workbook.file.parent_path());
    QJsonArray cells;
    for (const auto& [at, cell] : workbook.sheet.cells)
        cells.append(QJsonObject{{"r", at.first},
                                 {"c", at.second},
                                 {"t", QString::fromStdString(cell.text)},
                                 {"f", colour(cell.foreColour)},
                                 {"b", colour(cell.backColour)}});
    const QJsonObject spec{{"name", QString::fromStdString(workbook.sheet.name)}, {"cells", cells}};
    QByteArray output;
    return runPython(kXlwtScript,
                     {QString::fromStdString(workbook.file.string()),
                      QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))},
                     output, error);
}

// Parses the script's trimmed stdout as an unsigned number. If it is not one, the output is put in
// error and false is returned.
bool workbookStreamSize(const std::filesystem::path& file, uint64_t& size, std::string& error) {
    QByteArray output;
    if (!runPython(kStreamSizeScript, {QString::fromStdString(file.string())}, output, error)) return false;
    bool ok = false;
    size = output.trimmed().toULongLong(&ok);
    if (!ok) error = "no size in " + output.toStdString();
    return ok;
}

}  // namespace gridtest
