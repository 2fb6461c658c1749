// Ticks, rows and effects of the MOD and XM player.
#include "sound/module_player.h"

#include "sound/music_player.h"

// Plays MOD and XM songs one tick at a time through a single path, PlayTick, whose xm flag selects
// the format's rules. On a row's first tick, the commands that change position, tempo or effect
// memory run first, and the notes start after them. Each tick then applies the running effects per
// channel, queues the audible voices, renders them together and moves the position on. The
// position and timing globals and g_MusicChannels carry the state from tick to tick, so the order
// of these phases decides what each one reads.
int g_MusicOrder = 0;
int g_MusicRow = 0;
int g_MusicTick = 0;
// Ticks per row: AdvanceRow stays on the row until g_MusicTick reaches this.
int g_MusicSpeed = 6;
float g_TickRate = 50.0f;
// Frames per tick at 44100 Hz, kept in step with g_TickRate: 44100 / 50 = 882.
int g_SamplesPerTick = 882;
// Extra ticks, not rows, that AdvanceRow holds the row for. A delay of 2 at speed 6 makes the row
// last 8 ticks.
int g_PatternDelay = 0;
int g_PatternLoopRow = 0;
// Repeats still to run; 0 means no loop is active, so the next E6y starts a new one.
int g_PatternLoopCount = 0;
float g_ChannelPan[32];
MusicChannel g_MusicChannels[32];

// Half a sine wave, peaking at 255 in entry 16; WaveValue negates it for the other half.
static const int SINE_TABLE[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                   224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                   212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// A wave of 64 steps. The double remainder keeps a negative p inside the table. For p = 40 the
// index is 8, giving 180, and 40 lies in the second half, so the result is -180.
static int WaveValue(int p)
{
    const int v = SINE_TABLE[((p % 32) + 32) % 32];
    return ((p % 64) + 64) % 64 >= 32 ? -v : v;
}

// Turns a slide parameter into a signed step per tick: 0x30 gives +3, 0x05 gives -5, and 0x35,
// with both halves set, gives 0.
static int SlideRule(int param)
{
    const int lo = param & 15, hi = param >> 4;
    if (lo != 0 && hi == 0)
        return -lo;
    if (lo == 0 && hi != 0)
        return hi;
    return 0;
}

static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// CellAt returns this rather than null, which is why its callers use the result without a test.
static const MusicCell EMPTY_CELL = {-1, 0, 0, 0, 0, 0, 0, 0};

// The cell of a channel at a song position and row; an empty cell outside the song or pattern.
static const MusicCell* CellAt(const MusicModule* m, int order, int row, int channel)
{
    if (order < 0 || order >= 256 || channel >= m->channels)
        return &EMPTY_CELL;
    const int p = m->orders[order];
    if (p < 0 || p >= m->patternCount)
        return &EMPTY_CELL;
    const MusicPattern* const pattern = &m->patterns[p];
    if (row < 0 || row >= pattern->rows || !pattern->channels[channel])
        return &EMPTY_CELL;
    return &pattern->channels[channel][row];
}

// An XM position that names no pattern gets 64 rows, which CellAt supplies as empty cells, so the
// song still moves on past it.
static int PatternRows(const MusicModule* m, int order)
{
    if (m->type == MUSIC_TYPE_MOD)
        return 64;
    if (order < 0 || order >= 256 || m->orders[order] >= m->patternCount)
        return 64;
    return m->patterns[m->orders[order]].rows;
}

// Moves to the next song position; past the end the song wraps and counts as ended.
static void NextOrder(const MusicModule* m)
{
    g_MusicOrder++;
    if (g_MusicOrder >= m->orderCount) {
        g_MusicOrder = 0;
        g_MusicModuleEnded = 1;
    }
}

// The smaller of the player's and the module's channel counts, held to 0..32 because the result
// bounds loops over the 32-entry channel arrays and the VoiceQueue.
static int ChannelsOf(const MusicModule* m)
{
    const int n = g_MusicChannelCount < m->channels ? g_MusicChannelCount : m->channels;
    return n < 0 ? 0 : (n > 32 ? 32 : n);
}

// Needs g_CurrentMusicModule set beforehand, since the channel count comes from it. Only the
// fields listed are reset: volume, note and effect memory keep their old values, and so does the
// song position. Instrument 0 and period 0 keep a channel silent until a note starts.
void ResetMusicChannels()
{
    for (int c = 0; c < 32; c++) {
        g_ChannelPan[c] = 0.5f;
        MusicChannel* const ch = &g_MusicChannels[c];
        ch->instrument = 0;
        ch->period = 0;
        ch->position = 0.0f;
        ch->noteCutTick = -1;
        ch->noteDelayTick = -1;
    }
    g_MusicChannelCount = g_CurrentMusicModule ? g_CurrentMusicModule->channels : 0;
}

// Instrument numbers start at 1, and 0 means none. MOD instruments index the sample table
// directly, while XM ones go through the sampleIndex that XmNoteStart picked.
const MusicSample* ChannelSample(const MusicModule* m, const MusicChannel* ch)
{
    if (ch->instrument <= 0)
        return nullptr;
    const MusicSample* s = nullptr;
    if (m->type == MUSIC_TYPE_MOD) {
        if (ch->instrument <= 31)
            s = &m->samples[ch->instrument];
    } else if (ch->instrument <= 128) {
        const XmInstrument* const inst = &m->instruments[ch->instrument];
        if (ch->sampleIndex >= 0 && ch->sampleIndex < inst->sampleCount)
            s = &inst->samples[ch->sampleIndex];
    }
    return s && s->data && s->length > 0 ? s : nullptr;
}

// Phase 1: the row-start commands of every channel. B and E6x move the row at once; the
// channels after them read the new row.
static void RowStart(MusicModule* m, int xm)
{
    const int n = ChannelsOf(m);
    for (int c = 0; c < n; c++) {
        MusicChannel* const ch = &g_MusicChannels[c];
        // These last for one row only. Voices are silent while the tick is below noteDelayTick, so
        // 0 means no delay.
        ch->noteDelayTick = 0;
        ch->fineVolumeSlide = 0;
        ch->volumeSlide = 0;
        ch->noteCutTick = -1;
        const MusicCell* const cell = CellAt(m, g_MusicOrder, g_MusicRow, c);
        const int param = cell->param, x = param >> 4, y = param & 15;
        const int hasNote = cell->note != -1;
        switch (cell->effect) {
        case 0x0:
            ch->arpeggioStep = 0;
            ch->arpeggioX = x;
            ch->arpeggioY = y;
            break;
        case 0x1:
            // A zero parameter keeps the last speed. XM speeds are stored already multiplied by 8,
            // MOD speeds as given and doubled in ChannelTick, so parameter 3 moves the period by
            // 24 or by 6 per tick.
            if (param)
                ch->portaUpSpeed = xm ? param * 8 : param;
            break;
        case 0x2:
            if (param)
                ch->portaDownSpeed = xm ? param * 8 : param;
            break;
        case 0x4:
            if (y)
                ch->vibratoDepth = y;
            if (x)
                ch->vibratoSpeed = x;
            if (hasNote)
                ch->vibratoPos = 0;
            break;
        case 0x6:
            ch->volumeSlide = SlideRule(param);
            break;
        case 0x7:
            if (y)
                ch->tremoloDepth = y;
            if (x)
                ch->tremoloSpeed = x;
            if (hasNote)
                ch->tremoloPos = 0;
            break;
        case 0x8:
            if (xm)
                g_ChannelPan[c] = (float)param / 255.0f;
            break;
        case 0xB:
            // A jump past the song's end starts the song again.
            g_MusicOrder = param;
            if (g_MusicOrder >= m->orderCount) {
                g_MusicOrder = 0;
                g_MusicModuleEnded = 1;
            }
            // The note starts and tick effects later in this same tick read the target row, so it
            // plays at once in place of the row that held the jump.
            g_MusicRow = 0;
            g_PatternLoopRow = 0;
            g_MusicTick = 0;
            break;
        case 0xF:
            // Above 32 the parameter is a tempo: 125 gives 50 ticks a second and 882 frames, and
            // 33, the slowest, gives 3340. Up to 32 it is the speed; 0 acts like 1, because
            // AdvanceRow counts the tick before comparing.
            if (param > 32) {
                g_TickRate = (float)param * 2.0f * 0.2f;
                g_SamplesPerTick = (int)(44100.0f / g_TickRate);
            } else {
                g_MusicSpeed = param;
            }
            break;
        case 0xE:
            switch (x) {
            case 0x1:
                // In MOD the fine step also becomes the speed that a later 1xx with a zero
                // parameter reuses. The fine slide itself happens in ChannelTick.
                if (!xm)
                    ch->portaUpSpeed = y;
                break;
            case 0x2:
                if (!xm)
                    ch->portaDownSpeed = y;
                break;
            case 0x6:
                if (y == 0) {
                    g_PatternLoopRow = g_MusicRow;
                } else {
                    // E63 sets the count to 3 and jumps, then jumps again at 2 and at 1, and falls
                    // through at 0: the rows from the mark up to this one are heard four times.
                    if (g_PatternLoopCount == 0)
                        g_PatternLoopCount = y;
                    else
                        g_PatternLoopCount--;
                    if (g_PatternLoopCount > 0)
                        g_MusicRow = g_PatternLoopRow;
                }
                break;
            case 0x8:
                if (xm)
                    g_ChannelPan[c] = (float)y / 16.0f;
                break;
            case 0xA:
                ch->fineVolumeSlide = y;
                break;
            case 0xB:
                ch->fineVolumeSlide = -y;
                break;
            case 0xC:
                ch->noteCutTick = y;
                break;
            case 0xE:
                // A row starts only once the previous delay has run out, so this test lets the
                // first channel with a nonzero delay win over later ones.
                if (g_PatternDelay == 0)
                    g_PatternDelay = y;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
}

// Runs after RowStart, on the row's first tick. A cell with neither note nor sample number only
// updates slide settings; a sample number alone is enough to go on, using the channel's last note.
static void ModNoteStart(MusicModule* m, int c)
{
    MusicChannel* const ch = &g_MusicChannels[c];
    const MusicCell* const cell = CellAt(m, g_MusicOrder, g_MusicRow, c);
    const int effect = cell->effect, param = cell->param;
    if (cell->note == -1 && cell->instrument == 0) {
        if (effect == 0x3 && param)
            ch->tonePortaSpeed = param;
        if (effect == 0x5)
            ch->volumeSlide = SlideRule(param);
        return;
    }
    ch->volumeSlide = 0;
    // Without a number in the cell, the channel goes on with its last instrument.
    if (cell->instrument)
        ch->instrument = cell->instrument;
    if (effect != 0x3 && effect != 0x5 && g_PatternDelay == 0)
        ch->position = 0.0f;
    ch->vibratoDepth = ch->vibratoSpeed = ch->vibratoPos = 0;
    // The index is not checked here; it relies on cells holding at most 31, as ReadModBytes stores
    // them.
    if (cell->instrument && effect != 0x5 && effect != 0x6 && g_PatternDelay == 0)
        ch->volume = m->samples[cell->instrument].volume;
    if (effect == 0xC)
        ch->volume = param;
    if (ch->instrument > 0 && ch->instrument <= 31) {
        // Finetune -8..7 becomes table row 0..15. Finetune 0 is row 8, the row ReadModBytes
        // matches notes against.
        ch->finetune = Clamp(m->samples[ch->instrument].finetune + 8, 0, 15);
        if (cell->note != -1)
            ch->note = Clamp(cell->note, 0, 107);
        const int target = g_PeriodTable[ch->finetune][ch->note];
        // A tone slide keeps the current period and only sets where it should glide to;
        // ChannelTick does the moving.
        if (effect == 0x3 || effect == 0x5) {
            ch->tonePortaTarget = target;
            if (effect == 0x3 && param)
                ch->tonePortaSpeed = param;
            if (effect == 0x5)
                ch->volumeSlide = SlideRule(param);
        } else {
            ch->period = target;
        }
    }
    // Comes after the position reset above so that the offset wins: parameter 0x10 starts at
    // sample 4096.
    if (effect == 0x9)
        ch->position = (float)(param * 256);
}

// The sample an XM instrument maps a cell note to, or -1.
static int XmSampleFor(const MusicModule* m, int instrument, int cellNote)
{
    if (instrument <= 0 || instrument > 128 || cellNote < 0 || cellNote >= 120)
        return -1;
    const XmInstrument* const inst = &m->instruments[instrument];
    const int index = inst->noteMap[cellNote];
    return inst->sampleCount > 0 && index >= 0 && index < inst->sampleCount ? index : -1;
}

static void XmNoteStart(MusicModule* m, int c)
{
    MusicChannel* const ch = &g_MusicChannels[c];
    const MusicCell* const cell = CellAt(m, g_MusicOrder, g_MusicRow, c);
    const int effect = cell->effect, param = cell->param;
    // The fade takes one step per row, not per tick, and stops at 0. A note restores it to 65536
    // below.
    ch->fadeVolume -= ch->fadeoutSpeed;
    if (ch->fadeVolume < 0)
        ch->fadeVolume = 0;
    // Unlike in ModNoteStart, an instrument number without a note changes nothing.
    if (cell->note == -1) {
        if (effect == 0x3 && param)
            ch->tonePortaSpeed = param * 8;
        if (effect == 0x5)
            ch->volumeSlide = SlideRule(param);
        return;
    }
    ch->fadeVolume = 65536;
    ch->volumeEnvelopePos = ch->panningEnvelopePos = 0;
    ch->volumeSlide = 0;
    if (cell->instrument)
        ch->instrument = cell->instrument;
    if (effect != 0x3 && effect != 0x5 && g_PatternDelay == 0)
        ch->position = 0.0f;
    // The volume comes from the instrument named in this cell, while the pitch below uses the
    // channel's instrument, which may be remembered from an earlier row.
    const int cellSample = XmSampleFor(m, cell->instrument, cell->note);
    if (cell->instrument && effect != 0x5 && effect != 0x6 && g_PatternDelay == 0 && cellSample >= 0)
        ch->volume = m->instruments[cell->instrument].samples[cellSample].volume;
    if (effect == 0xC)
        ch->volume = param;
    const int index = XmSampleFor(m, ch->instrument, cell->note);
    if (index >= 0) {
        const XmInstrument* const inst = &m->instruments[ch->instrument];
        const MusicSample* const s = &inst->samples[index];
        ch->sampleIndex = index;
        ch->finetune = s->finetune;
        // A relative note can take the sum below 0 or past the 120 notes the periods cover. The
        // note stays on the channel, and a MOD module played next looks it up in its period
        // table when a cell gives a sample without a note: unkept, that would read outside it.
        ch->note = Clamp(s->relativeNote + cell->note, 0, 119);
        const int target = ComputePeriod(ch->note, ch->finetune);
        if (effect == 0x3 || effect == 0x5) {
            ch->tonePortaTarget = target;
            if (effect == 0x3 && param)
                ch->tonePortaSpeed = param * 8;
            if (effect == 0x5)
                ch->volumeSlide = SlideRule(param);
        } else {
            ch->period = target;
            ch->fadeoutSpeed = inst->fadeout;
        }
    } else if (ch->instrument > 0) {
        // A note the instrument maps to no sample is silent: the map's bytes and the cell's
        // note come from the file, and taken as they are they would read past the
        // instrument's samples or its map.
        ch->period = 0;
    }
    // Note 97 ends the note. It is tested after the lookups above so that its zeros replace
    // whatever they set.
    if (cell->note == 97) {
        ch->period = 0;
        ch->instrument = 0;
        ch->volume = 0;
    }
    if (effect == 0x9)
        ch->position = (float)(param * 256);
}

// Voices whose tick is rendered once every channel's effects are done; the rendering of one
// channel depends on nothing the other channels change.
struct VoiceQueue {
    // Needs no bounds check when filled: ChannelsOf stops at 32 and a channel is queued at most
    // once per tick.
    int channels[32], periods[32], volumes[32];
    int count;
};

// Phase 3 for one channel: the per-tick effects and the volume, then the rendering is queued.
static void ChannelTick(MusicModule* m, int c, int xm, int minPeriod, int maxPeriod, VoiceQueue* queue)
{
    MusicChannel* const ch = &g_MusicChannels[c];
    const MusicCell* const cell = CellAt(m, g_MusicOrder, g_MusicRow, c);
    const int effect = cell->effect, param = cell->param, x = param >> 4, y = param & 15;
    if (ch->noteCutTick != -1 && ch->noteCutTick == g_MusicTick) {
        ch->volume = 0;
        ch->noteCutTick = -1;
    }
    // MOD note delay: tick 0 saves what ModNoteStart just set and mutes the channel, and tick y
    // puts it back. With y = 0 both happen in the same tick. If the row ends before tick y, the
    // saved values are not restored.
    if (!xm && effect == 0xE && x == 0xD) {
        if (g_MusicTick == 0) {
            ch->delayedVolume = ch->volume;
            ch->delayedPosition = ch->position;
            ch->delayedPeriod = ch->period;
            ch->volume = 0;
            ch->noteDelayTick = y;
        }
        if (g_MusicTick == ch->noteDelayTick) {
            ch->volume = ch->delayedVolume;
            ch->position = ch->delayedPosition;
            ch->period = ch->delayedPeriod;
            ch->noteDelayTick = -1;
        }
    }
    // Column values 0x10..0x50 mean volumes 0..64, set again on each tick of the row; the clamp
    // below turns 64 into 63.
    if (xm && cell->volumeColumn >= 0x10 && cell->volumeColumn <= 0x50)
        ch->volume = cell->volumeColumn - 16;
    if (ch->period <= 0 || ch->instrument == 0 || !ChannelSample(m, ch)) {
        RenderSilence(c);
        return;
    }
    // What this tick sounds at. Vibrato changes only this copy, so the pitch returns to ch->period
    // afterwards, while slides change ch->period itself.
    int tickPeriod = ch->period;
    int tremolo = 0;
    const int tick0 = g_MusicTick == 0;
    // MOD steps are doubled because the period table holds twice the file's periods: ReadModBytes
    // compares cells with half its entries. XM speeds were scaled in RowStart.
    const int portaScale = xm ? 1 : 2;
    switch (effect) {
    case 0xE:
        if (x == 0x1) {
            // Fine slides move once per row, on tick 0: y = 3 is 24 in XM and 6 in MOD.
            if (tick0)
                ch->period -= y * (xm ? 8 : 2);
            ch->period = ch->period < minPeriod ? minPeriod : ch->period;
            tickPeriod = ch->period;
        } else if (x == 0x2) {
            if (tick0)
                ch->period += y * (xm ? 8 : 2);
            ch->period = ch->period > maxPeriod ? maxPeriod : ch->period;
            tickPeriod = ch->period;
        } else if (x == 0x5 && !xm && ch->instrument <= 31) {
            // Writes to the module's sample itself, so it lasts beyond this row. This row's note
            // has already looked up its period, so later notes are the ones affected. Values 8..15
            // stand for -8..-1.
            m->samples[ch->instrument].finetune = y >= 8 ? y - 16 : y;
        } else if (x == 0x8 && xm) {
            g_ChannelPan[c] = (float)y / 16.0f;
        }
        break;
    case 0xC:
        ch->volume = param;
        break;
    case 0xA:
        ch->volumeSlide = SlideRule(param);
        break;
    case 0x0:
        if (param) {
            const int s = ch->arpeggioStep;
            const int offset = s == 0 ? 0 : (s == 1 ? ch->arpeggioX : ch->arpeggioY);
            // Cycles through the base note, x and y, starting over at each row: speed 6 plays
            // base, x, y, base, x, y.
            ch->arpeggioStep = (s + 1) % 3;
            if (xm) {
                tickPeriod = ComputePeriod(ch->note, Clamp(ch->finetune + 16 * offset, -128, 127));
            } else {
                const int row = Clamp(ch->finetune + offset, 0, 15);
                ch->period = tickPeriod = g_PeriodTable[row][ch->note];
            }
        }
        break;
    case 0x4:
    case 0x6: {
        // The division comes before the scaling, so the pitch moves in whole steps of 8 or 2. At
        // the wave's peak, depth 8 gives 255 * 8 = 2040, which is 120 in XM and 14 in MOD.
        const int w = WaveValue(ch->vibratoPos) * ch->vibratoDepth;
        tickPeriod += xm ? 8 * (w / 128) : 2 * (w / 256);
        ch->vibratoPos += ch->vibratoSpeed;
        break;
    }
    case 0x1:
        // Slides skip tick 0, so a row at speed 6 moves five times. The clamp still runs on tick
        // 0.
        if (!tick0)
            ch->period -= portaScale * ch->portaUpSpeed;
        ch->period = ch->period < minPeriod ? minPeriod : ch->period;
        tickPeriod = ch->period;
        break;
    case 0x2:
        if (!tick0)
            ch->period += portaScale * ch->portaDownSpeed;
        ch->period = ch->period > maxPeriod ? maxPeriod : ch->period;
        tickPeriod = ch->period;
        break;
    case 0x3:
    case 0x5:
        if (!tick0) {
            const int speed = portaScale * ch->tonePortaSpeed;
            // Stops exactly on the target from either side: from 400 towards 428 in steps of 16,
            // the period goes 416, then 428.
            if (ch->period < ch->tonePortaTarget)
                ch->period = ch->period + speed > ch->tonePortaTarget ? ch->tonePortaTarget : ch->period + speed;
            else if (ch->period > ch->tonePortaTarget)
                ch->period = ch->period - speed < ch->tonePortaTarget ? ch->tonePortaTarget : ch->period - speed;
        }
        tickPeriod = ch->period;
        break;
    case 0x7:
        // Added only to this tick's volume, so the channel's own volume is kept. Depth 8 swings it
        // by up to 31.
        tremolo = WaveValue(ch->tremoloPos) * ch->tremoloDepth / 64;
        ch->tremoloPos += ch->tremoloSpeed;
        break;
    default:
        break;
    }
    // Tick 0 takes the fine slide and the remaining ticks the normal one. The clamped sum is
    // stored, so a long slide cannot build up beyond 0..63.
    ch->volume += tick0 ? ch->fineVolumeSlide : ch->volumeSlide;
    ch->volume = Clamp(ch->volume, 0, 63);
    const int tickVolume = Clamp(ch->volume + tremolo, 0, 63);
    queue->channels[queue->count] = c;
    queue->periods[queue->count] = tickPeriod;
    queue->volumes[queue->count] = tickVolume;
    queue->count++;
}

// Phase 4: the tick, the pattern delay, the breaks and the next row.
static void AdvanceRow(MusicModule* m)
{
    g_MusicTick++;
    // During a pattern delay the tick goes on counting past the speed rather than back to 0, so
    // the row's notes are not started again.
    if (g_MusicTick < g_MusicSpeed)
        return;
    if (g_PatternDelay != 0) {
        g_PatternDelay--;
        return;
    }
    const int playedOrder = g_MusicOrder, playedRow = g_MusicRow;
    const int n = ChannelsOf(m);
    int broke = 0;
    for (int c = 0; c < n; c++) {
        if (CellAt(m, g_MusicOrder, g_MusicRow, c)->effect == 0xD) {
            g_MusicRow = CellAt(m, playedOrder, playedRow, c)->param;
            NextOrder(m);
            g_MusicTick = 0;
            broke = 1;
        }
    }
    if (!broke) {
        g_MusicRow++;
        g_MusicTick = 0;
    }
    // Row 63 of a 64-row pattern steps to 64 and lands here. Clearing the loop mark makes a loop
    // command without a mark of its own repeat from row 0 of the new pattern.
    if (g_MusicRow > PatternRows(m, g_MusicOrder) - 1) {
        NextOrder(m);
        g_PatternLoopRow = 0;
        g_MusicRow = 0;
    }
}

static void PlayTick(MusicModule* m, int xm)
{
    // A smaller period is a higher pitch, so minPeriod is the highest note that the slides 1 and
    // E1 can reach and maxPeriod the lowest for 2 and E2.
    const int minPeriod = xm ? ComputePeriod(95, 0) : g_PeriodTable[15][71];
    const int maxPeriod = xm ? ComputePeriod(0, 0) : g_PeriodTable[0][0];
    const int n = ChannelsOf(m);
    const int rowStart = g_MusicTick == 0;
    if (rowStart)
        RowStart(m, xm);
    // Must come before the note starts: a note beginning on this tick sets both positions back to
    // 0, so its first tick plays the envelope from its start.
    if (xm) {
        for (int c = 0; c < n; c++) {
            g_MusicChannels[c].volumeEnvelopePos++;
            g_MusicChannels[c].panningEnvelopePos++;
        }
    }
    if (rowStart) {
        for (int c = 0; c < n; c++) {
            if (xm)
                XmNoteStart(m, c);
            else
                ModNoteStart(m, c);
        }
    }
    VoiceQueue queue;
    queue.count = 0;
    for (int c = 0; c < n; c++)
        ChannelTick(m, c, xm, minPeriod, maxPeriod, &queue);
    // Rendering must precede the two steps below. It compares g_MusicTick with the note delay, and
    // it writes at g_PendingFrames, which moves past this tick only afterwards.
    RenderVoices(m, xm, queue.channels, queue.periods, queue.volumes, queue.count);
    AdvanceRow(m);
    g_PendingFrames += g_SamplesPerTick;
}

// The module's type must match the function called: ChannelSample and PatternRows go by
// module->type, the rest of the tick by the flag passed here.
void PlayModTick(MusicModule* module) { PlayTick(module, 0); }
void PlayXmTick(MusicModule* module) { PlayTick(module, 1); }
