/*
 * Judges the other computer's hello against ours and puts refusals into words. The checks run from
 * role through build and rules to track, and the first difference is the one reported. Only the
 * joining side looks for the track, so on the host track_index stays -1 even when agreed.
 */
#include "net/handshake.h"

namespace {

// Cutting at the byte limit can split a multi-byte character, so bytes are taken off the end until
// the text is clean again. The loop relies on is_clean_text accepting the empty string.
HelloVerdict refuse(RefuseReason reason, std::string detail) {
    HelloVerdict v;
    v.refusal.reason = reason;
    v.refusal.detail = std::move(detail);
    // The detail quotes what the other side sent; it was checked to be clean
    // text, but keep within what one refusal can carry.
    if (v.refusal.detail.size() > kMaxDetailBytes) v.refusal.detail.resize(kMaxDetailBytes);
    while (!is_clean_text(v.refusal.detail)) v.refusal.detail.pop_back();
    return v;
}

}  // namespace

HelloVerdict check_hello(const Hello& ours, const Hello& theirs, const std::vector<TrackOffer>& tracks) {
    if (theirs.role == ours.role)
        return refuse(RefuseReason::bad_hello,
                      ours.role == NetRole::host ? "both computers are hosting" : "both computers are joining");
    // Sorted by role rather than by ours and theirs, so both computers build the same detail text.
    const Hello& host = ours.role == NetRole::host ? ours : theirs;
    const Hello& joining = ours.role == NetRole::host ? theirs : ours;
    if (ours.build_id != theirs.build_id)
        return refuse(RefuseReason::build, "host " + host.build_id + ", joining computer " + joining.build_id);
    if (ours.rules != theirs.rules)
        return refuse(RefuseReason::rules,
                      "host " + rule_set_text(host.rules) + ", joining computer " + rule_set_text(joining.rules));

    HelloVerdict ok;
    ok.agreed = true;
    if (ours.role == NetRole::join) {
        const RaceChoice& c = theirs.choice;
        if (c.track_name.empty() || c.world_scale < 1)
            return refuse(RefuseReason::bad_hello, "the host offered no track");
        // The first pass wants checksum and name, the second the checksum alone, so a renamed copy
        // still matches. With identical files "copy" and "forest" in that order and the host
        // naming "forest", the first pass picks index 1.
        for (size_t pass = 0; pass < 2 && ok.track_index < 0; ++pass)
            for (size_t i = 0; i < tracks.size(); ++i)
                if (tracks[i].checksum == c.track_checksum && (pass == 1 || tracks[i].name == c.track_name)) {
                    ok.track_index = static_cast<int>(i);
                    break;
                }
        if (ok.track_index < 0)
            return refuse(RefuseReason::track,
                          "the joining computer has no track file like the host's \"" + c.track_name + "\"");
    }
    return ok;
}

std::string refusal_text(const Refusal& r) {
    const char* what = "";
    switch (r.reason) {
        case RefuseReason::build:
            what = "different builds of the game";
            break;
        case RefuseReason::rules:
            what = "different race rules";
            break;
        case RefuseReason::track:
            what = "different track files";
            break;
        case RefuseReason::busy:
            what = "the host already has a player";
            break;
        case RefuseReason::protocol:
            what = "different network protocol versions";
            break;
        case RefuseReason::bad_hello:
            what = "the other computer's greeting made no sense";
            break;
    }
    if (r.detail.empty()) return what;
    return std::string(what) + " (" + r.detail + ")";
}
