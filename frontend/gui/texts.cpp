/*
 * Holds every string the user sees, in English and French, and looks it up by the Text
 * enumeration. The table is an array indexed by each Text's numeric value, so a pair's position is
 * its identity. Adding, removing or reordering a Text value means moving the matching pair to the
 * same place. The size check catches a wrong count but not two swapped pairs.
 */
#include "frontend/gui/texts.h"

#include <array>

namespace mivaro {

namespace {

// One string in both languages, chosen at lookup time. Underscores in menu labels mark the
// mnemonic letter, and the two engine messages carry a %s slot for the caller to fill.
struct Pair {
	const char* english;
	const char* french;
};

// In the order of Text; the static_assert below keeps the two in step.
constexpr Pair TEXTS[] = {
	{"Mivaro", "Mivaro"},
	{"Black", "Noir"},
	{"White", "Blanc"},
	{" (computer)", " (ordinateur)"},
	{"Black wins", "Noir gagne"},
	{"White wins", "Blanc gagne"},
	{"The computer wins", "L'ordinateur gagne"},
	{"Draw", "Partie nulle"},
	{"pass", "passe"},
	{"_Game", "_Partie"},
	{"_Edit", "É_dition"},
	{"_Move", "_Coup"},
	{"_Help", "_Aide"},
	{"_New Game", "_Nouvelle partie"},
	{"_Open…", "_Ouvrir…"},
	{"_Save…", "_Enregistrer…"},
	{"Set Up _Position", "Mettre en _position"},
	{"Game _Record", "_Relevé de la partie"},
	{"_Playback", "Re_jouer la partie"},
	{"Game _Settings…", "Ré_glages de la partie…"},
	{"_Board Colour…", "Couleur du _damier…"},
	{"Bla_ck Colour…", "Couleur des _noirs…"},
	{"W_hite Colour…", "Couleur des _blancs…"},
	{"_Quit", "_Quitter"},
	{"_Undo", "_Annuler"},
	{"_Copy Board", "_Copier le damier"},
	{"Copy _Transcript", "Copier le _relevé"},
	{"Copy Transcript as Te_xt", "Copier le relevé en te_xte"},
	{"_Paste Moves", "Co_ller des coups"},
	{"_Pass", "_Passer"},
	{"Show _Legal Moves", "Montrer les coups _légaux"},
	{"Show _Search", "Montrer la _recherche"},
	{"Show _Book", "Montrer la _bibliothèque"},
	{"_One-Click Moves", "Jouer d'un _seul clic"},
	{"_Network", "_Réseau"},
	{"_Flip Sound", "Son des _retournements"},
	{"_Documentation", "_Documentation"},
	{"_About Mivaro", "À _propos de Mivaro"},
	{"OK", "OK"},
	{"Discs", "Pions"},
	{"Clock", "Temps"},
	{"Move", "Coup"},
	{"Looking for a newer book…", "Recherche d'une bibliothèque plus récente…"},
	{"Click or drag over squares to put the chosen piece; choose it again to fill the board; OK when done",
	 "Cliquez ou glissez sur les cases pour y poser la pièce choisie ; choisissez-la de nouveau pour remplir le damier ; OK pour finir"},
	{"First, back, forward; OK to play on from here", "Début, arrière, avant ; OK pour jouer à partir d'ici"},
	{"Game Settings", "Réglages de la partie"},
	{"Person (black) against computer", "Humain (noir) contre ordinateur"},
	{"Computer (black) against person", "Ordinateur (noir) contre humain"},
	{"Two persons", "Deux humains"},
	{"Two computers", "Deux ordinateurs"},
	{"Level only", "Niveau seulement"},
	{"Game time", "Temps par partie"},
	{"Move time", "Temps par coup"},
	{"Level", "Niveau"},
	{"Time", "Temps"},
	{"Threads", "Tâches"},
	{"Think on the opponent's time", "Réfléchir pendant le temps adverse"},
	{"White moves next", "Les blancs jouent"},
	{"New random seed for each game", "Nouveau hasard à chaque partie"},
	{"The engine could not be started: %s", "Le moteur n'a pas pu démarrer : %s"},
	{"The engine stopped: %s", "Le moteur s'est arrêté : %s"},
	{"Mivaro plays Othello with the vexo engine.", "Mivaro joue à Othello avec le moteur vexo."},
	{"Mivaro games", "Parties Mivaro"},
	{"Untitled game", "Partie sans titre"},
};
// Fails the build when the table length and Text::count differ, for example when a new Text value
// has no pair.
static_assert(std::size(TEXTS) == static_cast<std::size_t>(Text::count));

} // namespace

const char* text(Text which, Language language)
{
	// The enum's numeric value is the index, so a value of 2 picks the third pair.
	const Pair& pair = TEXTS[static_cast<std::size_t>(which)];
	// Every language other than French gets English, so a new Language value shows English strings
	// until the table has a member for it.
	return language == Language::french ? pair.french : pair.english;
}

} // namespace mivaro
