// The clip of an evidence package. The clip export library is not part of this build yet: a
// package asked for a clip says so and stays incomplete, rather than leaving the clip out.

#include "evidence/evidence_package.h"

namespace nv {

bool MakeEvidenceClip(const EvidenceClipInput&, std::string* error) {
    if (error) *error = "clip export not available";
    return false;
}

}  // namespace nv
