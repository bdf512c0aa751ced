/*
 * Builds a synth Patch from a category and a seed. `generate` makes one SeededDraws from both,
 * then runs `opening`, exactly one category function and `closing` against it, and reports how
 * many draws were used. Each category function first writes its fixed settings and then draws the
 * rest, with small helpers for modulation slots and LFO setups. All three stages share the one
 * draw sequence, so a draw that only happens on some outcome, such as `chance ? range : 0`, moves
 * every value drawn after it.
 */
#include "Generator.h"

#include "SeededDraws.h"

// Every rule below consumes its draws in the order written: moving a line changes
// every sound after it. Fixed settings take no draw.
namespace slg4
{
namespace
{
// Step counts that `closing` picks from for each rhythm generator; the hit and rotation draws
// there are sized from the chosen count.
constexpr int kRytmSteps[] = { 16, 12, 7, 5, 9, 11, 13, 6, 8, 10 };

// Appends a slot with a fixed amount and takes no draw; the drawn overloads below end here.
void addSlot (Patch& p, ModSrc src, ModDst dst, float amt) { p.mods.push_back (ModSlot { src, dst, amt }); }

// A slot whose amount is drawn.
void addSlot (Patch& p, SeededDraws& r, ModSrc src, ModDst dst, float lo, float hi)
{
    // One draw per slot, so wrapping an `addSlot` call in a condition changes how many draws
    // follow.
    const float amt = r.range (lo, hi);
    addSlot (p, src, dst, amt);
}

// A slot whose destination, then amount, are drawn.
template <size_t N>
void addSlot (Patch& p, SeededDraws& r, ModSrc src, const ModDst (&dsts)[N], float lo, float hi)
{
    // Two draws in this order, destination then amount; swapping them would pair different values
    // with the same seed.
    const ModDst dst = r.pick (dsts);
    const float amt = r.range (lo, hi);
    addSlot (p, src, dst, amt);
}

// Keeps rate the reciprocal of beats, for example beats 4 gives rate 0.25. It does not touch
// `sync`, so callers set that themselves.
void syncedCycle (LfoP& lfo, float beats)
{
    lfo.beats = beats;
    lfo.rate = 1.0f / beats;
}

// Fixed Euclid-shaped LFO setup that takes no draw; hits and steps for LFOs 0 and 3 come from
// `opening`.
void euclidLfo (LfoP& lfo)
{
    lfo.shape = shapeEuclid;
    lfo.rate = 1.0f;
    lfo.beats = 1.0f;
    lfo.sync = true;
}

// Clears retrigger on every LFO in the patch, not just those the category changes.
void noRetrig (Patch& p)
{
    for (auto& lfo : p.lfo)
        lfo.retrig = false;
}

// Runs before every category, so these four draws always come first and set Euclid hits and steps
// on LFOs 0 and 3 even when a category never gives them the Euclid shape. Repeated entries, such
// as the second 16, give that value more of the list.
void opening (Patch& p, SeededDraws& r)
{
    p.lfo[0].euHits = 2 + r.index (6);
    p.lfo[0].euSteps = r.pick ({ 8, 12, 16, 16, 5, 7, 13 });
    p.lfo[3].euHits = 2 + r.index (4);
    p.lfo[3].euSteps = r.pick ({ 8, 16, 9, 11 });
}

// Fixed settings come before the first draw so they do not shift the sequence; the drawn values
// follow in the order they are consumed.
void bas (Patch& p, SeededDraws& r)
{
    p.mono = true;
    p.env[1].R = 0.1f;
    euclidLfo (p.lfo[0]);
    p.lfo[2].shape = shapeBounce;
    p.lfo[2].sync = true;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    // The chance draw always happens, and the range draw only when it passes, so glide costs one
    // or two draws.
    p.glide = r.chance (0.4f) ? r.range (0.02f, 0.08f) : 0.0f;
    a.table = r.pick ({ 0, 0, 2, 4, 7, 11, 5, 6 });
    a.pos = r.range (0.0f, 0.5f);
    a.uni = r.pick ({ 1, 1, 2, 3 });
    a.detune = r.range (0.05f, 0.25f);
    a.warp = r.pick ({ osc::plain, osc::plain, osc::bend, osc::fold, osc::phaseMod, osc::hardSync });
    a.warpAmt = r.range (0.0f, 0.5f);
    // Oscillator B's table, level, octave and pitch are drawn even when it comes out off, which
    // keeps the later draws in place either way.
    b.on = r.chance (0.6f);
    b.table = r.pick ({ 0, 2, 7, 4 });
    b.level = r.range (0.2f, 0.6f);
    b.oct = r.pick ({ -1, 0, 0, 1 });
    b.semi = static_cast<float> (r.pick ({ 0, 0, 7, 12 }));
    b.fine = r.range (-12.0f, 12.0f);
    p.sub = r.range (0.25f, 0.7f);
    p.filter = r.pick ({ filt::ladder, filt::ladder, filt::diode, filt::scream });
    p.cutoff = r.range (140.0f, 600.0f);
    p.res = r.range (0.05f, 0.5f);
    p.drive = r.range (0.1f, 0.6f);
    p.fenvAmt = r.range (0.15f, 0.55f);
    p.env[0].D = r.range (0.12f, 0.4f);
    p.env[0].S = r.range (0.0f, 0.6f);
    p.env[0].R = r.range (0.03f, 0.12f);
    p.env[1].D = r.range (0.05f, 0.25f);
    p.lfo[1].shape = r.pick ({ shapeSine, shapeTriangle, shapeSoft });
    syncedCycle (p.lfo[1], r.pick ({ 2.0f, 4.0f, 8.0f, 16.0f }));
    syncedCycle (p.lfo[2], r.pick ({ 1.0f, 2.0f }));
    // Optional slot: when the chance fails its amount draw is skipped and everything after moves
    // up one draw.
    if (r.chance (0.5f))
        addSlot (p, r, srcLfo1, dstCutoff, 0.08f, 0.25f);
    addSlot (p, r, srcLfo2, { dstCutoff, dstAPos, dstAWarp }, 0.05f, 0.3f);
    if (r.chance (0.4f))
        addSlot (p, r, srcLfo3, dstAPos, 0.1f, 0.3f);
    addSlot (p, r, srcVelocity, dstCutoff, 0.05f, 0.2f);
    p.warmth = r.range (0.45f, 0.75f);
}

void lead (Patch& p, SeededDraws& r)
{
    p.mono = true;
    p.lfo[0].shape = shapeSine;
    p.lfo[0].sync = false;
    p.lfo[0].beats = 0.2f;
    p.level = 0.5f;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    p.glide = r.range (0.02f, 0.08f);
    a.table = r.pick ({ 0, 1, 2, 6, 7, 3, 5, 10 });
    a.pos = r.range (0.1f, 0.7f);
    a.uni = r.pick ({ 1, 3, 5, 7 });
    a.detune = r.range (0.08f, 0.3f);
    a.warp = r.pick ({ osc::plain, osc::bend, osc::hardSync, osc::mirror, osc::phaseMod });
    a.warpAmt = r.range (0.0f, 0.4f);
    b.on = r.chance (0.7f);
    b.table = r.pick ({ 0, 1, 2, 9 });
    b.level = r.range (0.3f, 0.7f);
    b.semi = static_cast<float> (r.pick ({ 0, 7, 12, -12, 5 }));
    b.fine = r.range (-10.0f, 10.0f);
    p.filter = r.pick ({ filt::ladder, filt::sweep, filt::scream });
    p.cutoff = r.range (700.0f, 2500.0f);
    p.res = r.range (0.1f, 0.45f);
    p.fenvAmt = r.range (0.0f, 0.3f);
    p.env[0].A = r.range (0.005f, 0.05f);
    p.env[0].D = r.range (0.3f, 0.8f);
    p.env[0].S = r.range (0.6f, 0.9f);
    p.env[0].R = r.range (0.1f, 0.3f);
    p.lfo[0].rate = r.range (4.5f, 6.0f);
    p.lfo[1].shape = r.pick ({ shapeSoft, shapeChaos, shapeTriangle });
    syncedCycle (p.lfo[1], r.pick ({ 4.0f, 8.0f }));
    // Very small pitch amounts on both oscillators from the same source, with each amount drawn
    // separately.
    addSlot (p, r, srcLfo1, dstAPitch, 0.002f, 0.006f);
    addSlot (p, r, srcLfo1, dstBPitch, 0.002f, 0.006f);
    addSlot (p, r, srcLfo2, { dstAPos, dstAWarp, dstCutoff }, 0.1f, 0.35f);
    addSlot (p, r, srcModWheel, dstAPos, 0.2f, 0.5f);
    p.delayMix = r.range (0.1f, 0.25f);
    p.delayTime = r.pick ({ 0.75f, 0.5f, 1.5f });
    p.revMix = r.range (0.05f, 0.2f);
    p.warmth = r.range (0.35f, 0.6f);
}

void plock (Patch& p, SeededDraws& r)
{
    // Sustain fixed at 0 means the amplitude envelope decays away even while a note is held.
    p.env[0].S = 0.0f;
    p.env[1].R = 0.1f;
    p.level = 0.55f;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    a.table = r.pick ({ 9, 2, 3, 1, 5, 0, 8 });
    a.pos = r.range (0.0f, 0.8f);
    a.uni = r.pick ({ 1, 2, 3 });
    a.warp = r.pick ({ osc::plain, osc::bend, osc::phaseMod, osc::mirror });
    a.warpAmt = r.range (0.0f, 0.4f);
    b.on = r.chance (0.5f);
    b.table = r.pick ({ 9, 2, 0 });
    b.level = r.range (0.2f, 0.5f);
    b.semi = static_cast<float> (r.pick ({ 12, 19, 7, 24 }));
    p.filter = r.pick ({ filt::ladder, filt::sweep, filt::comb });
    p.cutoff = r.range (600.0f, 2400.0f);
    p.res = r.range (0.1f, 0.5f);
    p.fenvAmt = r.range (0.2f, 0.6f);
    p.env[0].D = r.range (0.15f, 0.6f);
    p.env[0].R = r.range (0.15f, 0.4f);
    p.env[1].D = r.range (0.05f, 0.25f);
    p.lfo[1].shape = r.pick ({ shapeSoft, shapeSine, shapeChaos });
    syncedCycle (p.lfo[1], r.pick ({ 4.0f, 8.0f, 16.0f }));
    addSlot (p, r, srcLfo2, { dstAPos, dstCutoff }, 0.1f, 0.3f);
    addSlot (p, r, srcEnv2, dstAPos, 0.1f, 0.4f);
    addSlot (p, r, srcRandom, dstPan, 0.2f, 0.5f);
    p.delayMix = r.range (0.15f, 0.35f);
    p.delayTime = r.pick ({ 0.75f, 0.375f, 0.5f });
    p.revMix = r.range (0.1f, 0.25f);
    p.warmth = r.range (0.4f, 0.65f);
}

// LFOs 0 and 2 are synced and get their cycle from `syncedCycle` below, while LFO 1 stays unsynced
// with a slow drawn rate.
void matta (Patch& p, SeededDraws& r)
{
    p.env[0].D = 1.0f;
    p.lfo[0].shape = shapeSoft;
    p.lfo[0].sync = true;
    p.lfo[1].shape = shapeChaos;
    p.lfo[1].sync = false;
    p.lfo[1].beats = 1.0f;
    p.lfo[2].shape = shapeSine;
    p.lfo[2].sync = true;
    noRetrig (p);
    p.level = 0.4f;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    a.table = r.pick ({ 10, 1, 5, 0, 8, 2 });
    a.pos = r.range (0.1f, 0.8f);
    a.uni = r.pick ({ 4, 5, 6, 7, 8 });
    a.detune = r.range (0.15f, 0.4f);
    a.width = r.range (0.6f, 1.0f);
    b.table = r.pick ({ 10, 1, 5, 0 });
    b.level = r.range (0.3f, 0.6f);
    b.semi = static_cast<float> (r.pick ({ 0, 12, 7, -12 }));
    b.uni = r.pick ({ 2, 3, 4 });
    p.filter = r.pick ({ filt::ladder, filt::sweep });
    p.cutoff = r.range (500.0f, 1800.0f);
    p.res = r.range (0.05f, 0.35f);
    p.env[0].A = r.range (0.3f, 1.5f);
    p.env[0].S = r.range (0.7f, 0.95f);
    p.env[0].R = r.range (0.8f, 2.5f);
    syncedCycle (p.lfo[0], r.pick ({ 4.0f, 8.0f, 16.0f }));
    // Direct rate for the unsynced chaos LFO, between 0.05 and 0.25 as written; its beats value
    // stays at the fixed 1.0.
    p.lfo[1].rate = r.range (0.05f, 0.2f);
    syncedCycle (p.lfo[2], r.pick ({ 8.0f, 16.0f, 32.0f }));
    addSlot (p, r, srcLfo1, dstAPos, 0.15f, 0.4f);
    addSlot (p, r, srcLfo2, dstCutoff, 0.1f, 0.3f);
    addSlot (p, r, srcLfo3, dstBPos, 0.1f, 0.4f);
    // Optional second route from the same source to pan, costing one draw only when the chance
    // passes.
    if (r.chance (0.5f))
        addSlot (p, r, srcLfo2, dstPan, 0.1f, 0.3f);
    p.chorus = r.range (0.2f, 0.5f);
    p.revMix = r.range (0.2f, 0.4f);
    p.revSize = r.range (0.6f, 1.0f);
    p.warmth = r.range (0.4f, 0.7f);
}

// Two Euclid LFOs and one bounce LFO, all without retrigger; the attack, decay and sustain values
// here are fixed.
void sekvens (Patch& p, SeededDraws& r)
{
    p.env[0].A = 0.01f;
    p.env[0].D = 1.0f;
    p.env[0].S = 0.9f;
    euclidLfo (p.lfo[0]);
    p.lfo[1].shape = shapeBounce;
    p.lfo[1].sync = true;
    euclidLfo (p.lfo[3]);
    noRetrig (p);
    p.level = 0.5f;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    a.table = r.pick ({ 0, 2, 3, 6, 7, 11, 1 });
    a.pos = r.range (0.0f, 0.6f);
    a.uni = r.pick ({ 1, 3, 5 });
    a.warp = r.pick ({ osc::plain, osc::hardSync, osc::fold, osc::bend });
    a.warpAmt = r.range (0.0f, 0.3f);
    b.on = r.chance (0.6f);
    b.table = r.pick ({ 0, 4, 2 });
    b.level = r.range (0.2f, 0.5f);
    b.semi = static_cast<float> (r.pick ({ 0, 7, 12 }));
    p.filter = r.pick ({ filt::ladder, filt::diode, filt::sweep });
    p.cutoff = r.range (300.0f, 1200.0f);
    p.res = r.range (0.2f, 0.6f);
    p.env[0].R = r.range (0.2f, 0.5f);
    syncedCycle (p.lfo[1], r.pick ({ 1.0f, 2.0f, 4.0f }));
    p.lfo[2].shape = r.pick ({ shapeSampleHold, shapeSoft });
    syncedCycle (p.lfo[2], r.pick ({ 0.25f, 0.5f }));
    // `syncedCycle` leaves `sync` alone, so it is set here for LFO 2.
    p.lfo[2].sync = true;
    // Present in every sequence with no depth, so the rhythm gate is one turn away.
    addSlot (p, srcLfo1, dstVolume, -0.0f);
    addSlot (p, r, srcLfo1, dstCutoff, 0.3f, 0.6f);
    addSlot (p, r, srcLfo2, dstAPos, 0.2f, 0.5f);
    addSlot (p, r, srcLfo3, { dstAWarp, dstAPos, dstCutoff }, 0.1f, 0.3f);
    // Both bounds are negative, so this source can only lower volume, by an amount drawn between
    // 0.3 and 0.6.
    addSlot (p, r, srcLfo4, dstVolume, -0.6f, -0.3f);
    p.delayMix = r.range (0.1f, 0.3f);
    p.delayTime = r.pick ({ 0.75f, 0.5f });
    p.revMix = r.range (0.05f, 0.2f);
    p.warmth = r.range (0.4f, 0.65f);
}

void stab (Patch& p, SeededDraws& r)
{
    p.env[0].S = 0.0f;
    p.env[1].R = 0.15f;
    p.level = 0.45f;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    a.table = r.pick ({ 0, 8, 1, 10, 2, 5 });
    a.pos = r.range (0.1f, 0.6f);
    a.uni = r.pick ({ 2, 3, 4, 5 });
    a.detune = r.range (0.1f, 0.3f);
    b.on = r.chance (0.6f);
    b.table = r.pick ({ 0, 8, 10 });
    b.level = r.range (0.3f, 0.6f);
    b.semi = static_cast<float> (r.pick ({ 0, 12, 7 }));
    p.filter = r.pick ({ filt::ladder, filt::sweep, filt::diode });
    p.cutoff = r.range (400.0f, 1400.0f);
    p.res = r.range (0.1f, 0.45f);
    p.fenvAmt = r.range (0.2f, 0.5f);
    p.env[0].D = r.range (0.15f, 0.4f);
    p.env[0].R = r.range (0.2f, 0.5f);
    p.env[1].D = r.range (0.08f, 0.25f);
    p.lfo[1].shape = r.pick ({ shapeSoft, shapeSine });
    syncedCycle (p.lfo[1], r.pick ({ 8.0f, 16.0f }));
    addSlot (p, r, srcLfo2, { dstCutoff, dstAPos }, 0.1f, 0.3f);
    p.chorus = r.range (0.0f, 0.4f);
    p.delayMix = r.range (0.15f, 0.35f);
    p.delayTime = r.pick ({ 0.75f, 0.5f });
    p.revMix = r.range (0.1f, 0.25f);
    p.warmth = r.range (0.45f, 0.7f);
}

void maskin (Patch& p, SeededDraws& r)
{
    p.env[0].D = 1.0f;
    p.env[0].S = 0.9f;
    p.lfo[0].shape = shapeChaos;
    p.lfo[0].sync = false;
    p.lfo[0].beats = 1.0f;
    p.lfo[1].shape = shapeSampleHold;
    p.lfo[1].sync = true;
    p.lfo[2].shape = shapeBounce;
    p.lfo[2].sync = true;
    euclidLfo (p.lfo[3]);
    noRetrig (p);
    p.level = 0.45f;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    a.table = r.pick ({ 3, 4, 11, 7, 6, 2 });
    // Oscillator B always sounds in this category, since `b.on` is never drawn, so its settings
    // are always used.
    a.pos = r.range (0.0f, 1.0f);
    a.uni = r.pick ({ 1, 2, 4 });
    a.warp = r.pick ({ osc::fold, osc::crush, osc::hardSync, osc::phaseMod, osc::bend });
    a.warpAmt = r.range (0.2f, 0.7f);
    b.table = r.pick ({ 3, 4, 2 });
    b.level = r.range (0.3f, 0.7f);
    // A continuous semitone draw, unlike the integer picks cast to float in the other categories.
    b.semi = r.range (-12.0f, 19.0f);
    b.oct = r.pick ({ -1, 0 });
    // Noise costs one or two draws depending on the chance outcome.
    p.noise = r.chance (0.4f) ? r.range (0.05f, 0.3f) : 0.0f;
    p.filter = r.pick ({ filt::comb, filt::sweep, filt::scream, filt::ladder });
    p.cutoff = r.range (300.0f, 1800.0f);
    p.res = r.range (0.3f, 0.75f);
    p.env[0].A = r.range (0.01f, 0.3f);
    p.env[0].R = r.range (0.3f, 1.0f);
    p.lfo[0].rate = r.range (0.2f, 2.0f);
    syncedCycle (p.lfo[1], r.pick ({ 0.25f, 0.5f, 1.0f }));
    syncedCycle (p.lfo[2], r.pick ({ 1.0f, 2.0f, 4.0f }));
    addSlot (p, r, srcLfo1, { dstAPos, dstAWarp, dstCutoff }, 0.2f, 0.5f);
    addSlot (p, r, srcLfo2, { dstBPos, dstCutoff, dstBPitch }, 0.05f, 0.3f);
    addSlot (p, r, srcLfo3, dstAWarp, 0.1f, 0.4f);
    addSlot (p, r, srcLfo4, dstVolume, -0.5f, -0.2f);
    p.delayMix = r.range (0.0f, 0.3f);
    p.revMix = r.range (0.1f, 0.3f);
    p.warmth = r.range (0.5f, 0.8f);
}

// Envelope 2 is fixed as a short burst with no sustain; the slots below use it to push pitch and
// table position on each note.
void klonk (Patch& p, SeededDraws& r)
{
    p.env[0].S = 0.0f;
    p.env[1].A = 0.001f;
    p.env[1].S = 0.0f;
    p.env[1].R = 0.05f;
    p.level = 0.55f;

    auto& a = p.osc[0];
    auto& b = p.osc[1];
    a.table = r.pick ({ 3, 2, 9, 11, 4, 0 });
    a.pos = r.range (0.0f, 0.8f);
    a.warp = r.pick ({ osc::plain, osc::phaseMod, osc::fold, osc::crush });
    a.warpAmt = r.range (0.0f, 0.5f);
    b.on = r.chance (0.5f);
    b.table = r.pick ({ 3, 2 });
    b.level = r.range (0.2f, 0.6f);
    b.semi = r.range (5.0f, 19.0f);
    p.noise = r.chance (0.3f) ? r.range (0.05f, 0.25f) : 0.0f;
    p.filter = r.pick ({ filt::ladder, filt::sweep, filt::comb });
    p.cutoff = r.range (500.0f, 2000.0f);
    p.res = r.range (0.1f, 0.5f);
    p.env[0].D = r.range (0.06f, 0.25f);
    p.env[0].R = r.range (0.05f, 0.15f);
    p.env[1].D = r.range (0.02f, 0.08f);
    addSlot (p, r, srcEnv2, dstAPitch, 0.2f, 1.0f);
    // Unlike the other categories, B's on state gates a draw here, so draws after this line depend
    // on it.
    if (b.on)
        addSlot (p, r, srcEnv2, dstBPitch, 0.2f, 1.0f);
    addSlot (p, r, srcEnv2, dstAPos, 0.1f, 0.5f);
    addSlot (p, r, srcRandom, dstAPos, 0.05f, 0.3f);
    // Another one-or-two-draw conditional, placed late so it moves only the last two draws.
    p.delayMix = r.chance (0.4f) ? r.range (0.1f, 0.25f) : 0.0f;
    p.revMix = r.range (0.0f, 0.15f);
    p.warmth = r.range (0.4f, 0.7f);
}

// Shared tail for every category. It fills each rhythm generator, adds the rhythm routes and sets
// the optional extra amount and the four macro routes, all with draws taken after the category's
// own.
void closing (Patch& p, SeededDraws& r, int category)
{
    for (auto& eu : p.eu)
    {
        // Five draws per generator, for steps, hits, rotation, rate and decay, in that order.
        // Steps are drawn first because both index draws are sized from them.
        eu.steps = r.pick (kRytmSteps);
        // With 16 steps this draws `index (8)`, and the hit count is 2 plus that result.
        eu.hits = 2 + r.index (eu.steps / 2);
        eu.rot = r.index (eu.steps);
        eu.on = true;
        eu.rate = r.pick ({ euRate16th, euRate16th, euRate16th, euRate8th, euRate16thTriplet, euRate32nd });
        eu.decay = r.range (0.05f, 0.3f);
    }

    const bool rhythmic = category == catBas || category == catSekvens || category == catStab || category == catMaskin;
    // The rhythmic categories always get the rhythm routes and, through `||`, skip the chance draw
    // entirely; the other categories spend one draw on the chance.
    if (rhythmic || r.chance (0.35f))
    {
        addSlot (p, r, srcRytm1, dstCutoff, 0.15f, 0.4f);
        addSlot (p, r, srcRytm2, { dstCutoff, dstAPos, dstRes, dstAWarp }, 0.1f, 0.35f);
        if (r.chance (0.5f))
            addSlot (p, r, srcRytm3, { dstCutoff, dstPan, dstBPos, dstDrive }, 0.1f, 0.3f);
    }

    // One or two draws, depending on the chance outcome.
    p.magi = r.chance (0.3f) ? r.range (0.1f, 0.5f) : 0.0f;

    // The macros stay at 0: these routes only act once the player raises a macro.
    addSlot (p, r, srcMacro1, dstCutoff, 0.3f, 0.6f);
    addSlot (p, r, srcMacro2, { dstAPos, dstAWarp }, 0.3f, 0.6f);
    addSlot (p, r, srcMacro3, dstDrive, 0.3f, 0.6f);
    addSlot (p, r, srcMacro4, { dstBPos, dstRes, dstNoise }, 0.2f, 0.5f);
}
} // namespace

// Builds one patch and returns the number of draws it consumed through `drawCount`.
Patch generate (int category, unsigned seed, int& drawCount)
{
    Patch p;
    // Twelve is the most slots any category can add here. Sekvens adds five of its own, `closing`
    // adds up to three rhythm routes and four macro routes. The reserve only sets capacity, and
    // more slots would still be appended.
    p.mods.reserve (12);
    // The category is part of the draw source, so two categories given the same seed do not need
    // to share a sequence.
    SeededDraws r (category, seed);

    opening (p, r);
    switch (category)
    {
        case catBas: bas (p, r); break;
        case catLead: lead (p, r); break;
        case catPlock: plock (p, r); break;
        case catMatta: matta (p, r); break;
        case catSekvens: sekvens (p, r); break;
        case catStab: stab (p, r); break;
        case catMaskin: maskin (p, r); break;
        // Any category value not listed here, including out-of-range ones, gets the klonk rules.
        // `closing` still tests the raw value for its rhythmic set.
        default: klonk (p, r); break;
    }
    closing (p, r, category);

    // The total counts draws from all three stages, and it varies with conditional outcomes even
    // for a fixed category.
    drawCount = r.draws;
    return p;
}

// Convenience form that discards the draw count.
Patch generate (int category, unsigned seed)
{
    int draws = 0;
    return generate (category, seed, draws);
}
} // namespace slg4
