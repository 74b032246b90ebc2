// Self-play games: positions human players avoid, from random openings
// played on by the engine, finished exactly so that every game's score is
// the theoretical score of its late positions.
#pragma once

#include "tools/learn/label.h"

#include <string>

struct SelfPlayOptions {
	int games = 1000;         // in all shards together
	int level = 6;            // of the moves after the opening
	int exact_empties = 20;   // from here on the moves are exact
	int min_random_plies = 8; // opening length, drawn per game
	int max_random_plies = 20;
	LabelShard shard;
};

// Plays the shard's games (every n-th, from the k-th) with the weights in
// use and keeps them in the WThor file `path` (with WTHOR.JOU and WTHOR.TRN
// beside it), saved every few games; games already in the file are not
// played again, so an interrupted run goes on where it stopped. A game
// depends on its number only. False when the file cannot be written.
bool selfplay(const std::string& path, const SelfPlayOptions& options, std::string* report);
