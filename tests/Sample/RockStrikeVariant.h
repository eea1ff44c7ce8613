// The rock as the strike and kills cases fight on it: the wave's steps
// keep pace, its spots lie further in, the hero's ring is narrower and he has
// a speck of collision at his hips, which the wave's look at him needs.
#pragma once

#include <string>

#include "SampleFolder.h"

namespace sampletest {

inline bool FightingRock(std::string& tarvo) {
    const std::string steps = "flags = 1\nvalue = 0x2000\n";
    bool ok = Change(tarvo, "[action 0x040016B2]", "item = 0x040016B7\n", "item = 0x040016B7\n" + steps) &&
              Change(tarvo, "[action 0x040016BB]", "item = 0x040016BD\n", "item = 0x040016BD\n" + steps) &&
              Change(tarvo, "[action 0x040016BC]", "item = 0x040016BE\n", "item = 0x040016BE\n" + steps) &&
              Change(tarvo, "[varset 0x04000B02]", "set = maf_BaseRadius[0] 2\nset = maf_SegmentLength[0] 4\n",
                     "set = maf_BaseRadius[0] 1.5\nset = maf_SegmentLength[0] 2\n") &&
              Change(tarvo, "[cobset 0x04000B23]", "cob = 0x04000B22\n", "cob = 0x04000B22\ncob = 0x040016CF\n");
    for (const char* varset : {"[varset 0x04001640]", "[varset 0x04001641]", "[varset 0x04001642]"})
        ok = ok && Change(tarvo, varset, "set = mb_DecisionAllowed 1\n",
                          "set = mf_MaxAnimRatio 1.5\nset = mb_DecisionAllowed 1\n");
    ok = ok && Change(tarvo, "[object 0x04001660]", "position = -11.6 9 0\n", "position = -11.6 7 0\n") &&
         Change(tarvo, "[object 0x04001661]", "position = -11.6 -5 0\n", "position = -11.6 -3 0\n") &&
         Change(tarvo, "[object 0x04001662]", "position = -14 9 0\n", "position = -14 7.5 0\n") &&
         Change(tarvo, "[object 0x04001663]", "position = -14 -5 0\n", "position = -14 -3.5 0\n") &&
         Change(tarvo, "[object 0x04001666]", "position = -17 9.5 0\n", "position = -16 8 0\n") &&
         Change(tarvo, "[object 0x04001667]", "position = -20 -5 0\n", "position = -20 -3.5 0\n");
    tarvo += "\n[cob 0x040016CF]\nsphere = 0 0 0.5 0.12\nmaterials = 0x09000001\nmaterial = 1\n";
    return ok;
}

}  // namespace sampletest
