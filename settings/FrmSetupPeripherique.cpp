// The devices page's rows and monitor, laid out on its network tabs.
#include "settings/FrmSetupPeripherique.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/forms/ScrolledPart.h"

using platform::forms::CheckBox;
using platform::forms::CommandButton;
using platform::forms::TextBox;

namespace {

// The strip is created with its first tab, and that tab's page is handed back through the
// reference so the caller can give it a layout. Captions go through fromUtf8 so accented texts
// such as "Réseau" show whole.
QTabWidget* tabs(QWidget* parent, const char* first, QWidget*& page) {
    auto* strip = new QTabWidget(parent);
    page = new QWidget(strip);
    strip->addTab(page, QString::fromUtf8(first));
    return strip;
}

QLabel* heading(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

}  // namespace

// The tabs nest as Réseau, then UDP, then two strips of their own: Réception and Emission. Each
// strip made by tabs holds a single page.
FrmSetupPeripherique::FrmSetupPeripherique() : Form("FrmSetupPeripherique") {
    SetCaption("Options: Périphériques");
    auto* layout = new QVBoxLayout(this);
    QWidget* network = nullptr;
    SftTabsPeripheriques = tabs(this, "Réseau", network);
    // Only the outermost strip is scrolled; the inner strips scroll with it.
    layout->addWidget(platform::forms::scrolled(SftTabsPeripheriques));
    auto* networkLayout = new QVBoxLayout(network);
    QWidget* udp = nullptr;
    SftTabsPeripheriquesReseau = tabs(network, "UDP", udp);
    networkLayout->addWidget(SftTabsPeripheriquesReseau);
    // The reception and emission strips stack vertically in the UDP page.
    auto* udpLayout = new QVBoxLayout(udp);

    QWidget* reception = nullptr;
    SftTabsPeripheriquesReseauReception = tabs(udp, "Réception", reception);
    udpLayout->addWidget(SftTabsPeripheriquesReseauReception);
    // Headings over the rows' boxes, and labels before the monitor and the host's boxes.
    auto* grid = new QGridLayout(reception);
    // Headings fill grid row 0, rows 1 to kRows hold the stations, kRows + 1 holds the monitor and
    // kRows + 2 holds the host.
    grid->addWidget(heading(reception, "Station"), 0, 0);
    grid->addWidget(heading(reception, "Adresse d'écoute"), 0, 1);
    grid->addWidget(heading(reception, "Port"), 0, 2);
    for (int i = 0; i < kRows; ++i) {
        CheckUDPInActif.push_back(new CheckBox(reception, i));
        TexteUDPIPSource.push_back(new TextBox(reception, i));
        TexteUDPPortSource.push_back(new TextBox(reception, i));
        grid->addWidget(CheckUDPInActif[i], 1 + i, 0);
        grid->addWidget(TexteUDPIPSource[i], 1 + i, 1);
        grid->addWidget(TexteUDPPortSource[i], 1 + i, 2);
    }
    // The read-only received-data monitor spans the address and port columns.
    TexteUDPDonneeRecues = new TextBox(reception);
    TexteUDPDonneeRecues->setReadOnly(true);
    grid->addWidget(heading(reception, "Données reçues"), kRows + 1, 0);
    grid->addWidget(TexteUDPDonneeRecues, kRows + 1, 1, 1, 2);
    grid->addWidget(heading(reception, "Poste (nom, adresse)"), kRows + 2, 0);
    // Box 0 is given the computer name and box 1 the host name by FrmSetup's load. Box 1's text is
    // what repairReceptionAddresses writes into blank receive addresses, unless it is empty or
    // loopback. Both boxes are read-only.
    for (int i = 0; i < 2; ++i) {
        TexteComputerNameAdresse.push_back(new TextBox(reception, i));
        TexteComputerNameAdresse[i]->setReadOnly(true);
        grid->addWidget(TexteComputerNameAdresse[i], kRows + 2, 1 + i);
    }

    QWidget* emission = nullptr;
    SftTabsPeripheriquesReseauEmission = tabs(udp, "Emission", emission);
    udpLayout->addWidget(SftTabsPeripheriquesReseauEmission);
    auto* out = new QGridLayout(emission);
    const char* columns[] = {"Station", "Adresse IP", "Port", "Port 2", "Données envoyées"};
    // Five headings cover columns 0 to 4; the send buttons in column 5 have no heading.
    for (int c = 0; c < 5; ++c) out->addWidget(heading(emission, columns[c]), 0, c);
    // Row i's six controls share index i on grid row 1 + i, so BtnUDPSend[i] belongs to the target
    // in TexteUDPIPCible[i].
    for (int i = 0; i < kRows; ++i) {
        CheckUDPOutActif.push_back(new CheckBox(emission, i));
        TexteUDPIPCible.push_back(new TextBox(emission, i));
        TexteUDPPortCible.push_back(new TextBox(emission, i));
        TexteUDPPortBCible.push_back(new TextBox(emission, i));
        TexteUDPDonneeEnvoyees.push_back(new TextBox(emission, i));
        BtnUDPSend.push_back(new CommandButton(emission, i));
        BtnUDPSend[i]->SetCaption("Envoyer");
        out->addWidget(CheckUDPOutActif[i], 1 + i, 0);
        out->addWidget(TexteUDPIPCible[i], 1 + i, 1);
        out->addWidget(TexteUDPPortCible[i], 1 + i, 2);
        out->addWidget(TexteUDPPortBCible[i], 1 + i, 3);
        out->addWidget(TexteUDPDonneeEnvoyees[i], 1 + i, 4);
        out->addWidget(BtnUDPSend[i], 1 + i, 5);
    }

    // Save and Fermer sit in the outer layout below the scrolled tabs, so they stay in view
    // however the page is narrowed.
    auto* buttons = new QHBoxLayout;
    CommandSave = new CommandButton(this);
    CommandSave->SetCaption("Enregistrer");
    CommandFermer = new CommandButton(this);
    CommandFermer->SetCaption("Fermer");
    buttons->addWidget(CommandSave);
    buttons->addWidget(CommandFermer);
    layout->addLayout(buttons);
    // The handlers are connected only after every row's controls exist.
    connectHandlers();
}
