// Every option of play, standalone and store, with the range the library's
// setter accepts and the group of functions it applies to.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoctl/option_parser.h"

namespace orvoctl {

struct PlayOption {
    OptionRule rule;
    uint32_t group;  // an OptionGroup; 0: every command of the family
};

// Options of play (every group, plus --seconds and --record).
const std::vector<PlayOption>& PlayOptions();
// The rules of the options in the given groups (and, with common, those of group 0).
std::vector<OptionRule> RulesOfGroups(uint32_t groups, bool common);
// The option of that name, or null.
const OptionRule* FindPlayOption(const std::string& name);
uint32_t GroupOf(const std::string& name);

// Option names of the groups, in table order: "--amplitude --frequency ...".
std::string OptionNamesOfGroups(uint32_t groups);

}  // namespace orvoctl
