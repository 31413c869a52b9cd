/*
 * Turns the mono reverb bus into a room sound and adds it to the speaker buses, block by block. A
 * room is described by bytes and built in one of two forms: up to three groups of damped all-pass
 * lines, or a graph of filter, delay and mixing nodes. SoundEngineSetEnvironment records the
 * choice, tears down the old room and builds the new one under the engine's lock, then has the
 * voices' send levels recomputed. SoundEngineReverbProcess reads the resulting mode from gSndMixer
 * and runs the matching form. A description that cannot be built leaves the reverb off.
 */
#include "audio/soundengine/SoundEngineReverb.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "audio/soundengine/cISndVoiceOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr Uint8 kSndReverbOff = 0;
constexpr Uint8 kSndReverbGraph = 1;
constexpr Uint8 kSndReverbSimple = 2;
// Once mixer.reverbIdle has counted this many blocks, the room is no longer run and just the bus
// is cleared.
constexpr Sint32 kSndReverbIdleBlocks = 3000;
constexpr Uint32 kSndReverbGroups = 3;
constexpr Uint32 kSndReverbGroupLines = 6;
// Matched against the third byte of a description; other values build nothing.
constexpr Uint8 kSndDescriptionSimple = 0;
constexpr Uint8 kSndDescriptionGraph = 10;

// The graph rooms: node types, and what a layout may hold.
constexpr Uint8 kSndNodeBus = 0;
constexpr Uint8 kSndNodeLowPass = 1;
constexpr Uint8 kSndNodeFIRLowPass = 2;
constexpr Uint8 kSndNodeFIRHighPass = 3;
constexpr Uint8 kSndNodeFIRBandPass = 4;
constexpr Uint8 kSndNodeResonator = 5;
constexpr Uint8 kSndNodeGain = 6;
constexpr Uint8 kSndNodeDelay = 7;
constexpr Uint8 kSndNodeSum = 8;
constexpr Uint8 kSndNodeTee = 9;
// Also the size of the marks array in SndBuildGraph, so the check against it must come before
// nodes are indexed.
constexpr Uint32 kSndMaxNodes = 256;
constexpr Uint32 kSndMaxConnections = 1024;
constexpr Uint32 kSndGraphHeader = 56;
// Odd, so that the taps are symmetrical around a middle one, index 4.
constexpr Sint32 kSndFIRTaps = 9;

// One processing step of a graph room. Its buffer and line point into the graph's single
// allocation and are not freed on their own.
struct SndReverbNode
{
    Uint8 type = 0;
    Uint8 speaker = 0; // + 1; 0 = not an output
    // Indices into the graph's nodes, -1 when not linked. The second one is used by the sum node.
    Sint32 input[2] = {-1, -1};
    Uint16 parameter[3] = {};
    Uint32 generation = 0; // the block its buffer holds
    float* buffer = nullptr;
    float gain = 1.0f;
    // All nine are taps in the FIR nodes; the low-pass uses the first and the resonator the first
    // two.
    float coefficient[kSndFIRTaps] = {};
    // Latest inputs of an FIR node, the newest at index 0.
    float history[kSndFIRTaps] = {};
    // Last output of the low-pass, last two outputs of the resonator, or the damped feedback value
    // of the delay.
    float state[2] = {};
    float* line = nullptr;
    Sint32 length = 0;
    Sint32 at = 0;
    float feedback = 0.0f;
    float damping = 0.0f;
};

struct SndReverbGraph
{
    SndReverbNode* nodes = nullptr;
    Uint32 nodeCount = 0;
    // The node each speaker listens to, or -1 if the layout names none.
    Sint32 output[kSndMaxSpeakers] = {-1, -1, -1, -1};
    // Raised before each block, so a node still at the initial 0 counts as not yet computed.
    Uint32 generation = 0;
    // Holds the nodes, their block buffers and their delay lines together, so one free in
    // SndReverbOff ends them all.
    void* memory = nullptr;
};

struct SndEnvironment
{
    Sint32 number = 0;
    Uint8 send = 0;
    // For the custom room this is the address of the description. It is read while the room is
    // being built; the finished room keeps no pointer into it.
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
};

// A damped all-pass: a delay line whose written value is low-passed and scaled by the decay.
struct SndReverbLine
{
    Sint32 at = 0;
    Sint32 length = 0;
    float* buffer = nullptr;
    float a = 0.0f;
    float minusA = 0.0f;
    float state = 0.0f;
    float damped = 0.0f;   // f k
    float undamped = 0.0f; // (1 - f) k
};

struct SndReverbState
{
    SndEnvironment software;
    SndEnvironment hardware;
    // Outputs of groups 1 and 2, which the even and the odd speakers take.
    float* buffers = nullptr; // A then B, a block each
    SndReverbLine lines[kSndReverbGroups][kSndReverbGroupLines] = {};
    Uint8 lineCount[kSndReverbGroups] = {};
    SndReverbGraph graph;
};

SndReverbState gSndReverb;

// The built-in room: four lines in series on the bus, decay 250.
constexpr Uint8 kSndBuiltInRoom[] = {'F', 'X', kSndDescriptionSimple,
                                     0,   4,   0,
                                     0,   250, 0,
                                     100, 64,  0,
                                     0,   70,  64,
                                     95,  0,   49,
                                     76,  0,   0,
                                     34,  76,  95};

bool SndIsPrime(Sint64 n)
{
    // Trial division up to the square root, so the cost stays small for delay lengths.
    if (n < 2)
        return false;
    for (Sint64 d = 2; d * d <= n; ++d)
    {
        if (n % d == 0)
            return false;
    }
    return true;
}

Sint32 SndFirstPrimeFrom(Sint64 n)
{
    // Returns n itself if it is prime; 960 gives 967. Different prime lengths share no factor, so
    // the echoes of lines in series seldom coincide.
    while (!SndIsPrime(n))
        ++n;
    return static_cast<Sint32>(n);
}

void SndReverbOff()
{
    // Also cleans up after a build that failed halfway. The environment records stay as they are.
    // The mixing side reads these pointers, so the engine's lock must be held if it can run.
    SndReverbState& reverb = gSndReverb;
    for (auto& group : reverb.lines)
    {
        for (SndReverbLine& line : group)
        {
            SoundEngineFree(line.buffer);
            line = SndReverbLine{};
        }
    }
    std::fill(std::begin(reverb.lineCount), std::end(reverb.lineCount), Uint8{0});
    SoundEngineFree(reverb.buffers);
    reverb.buffers = nullptr;
    SoundEngineFree(reverb.graph.memory);
    reverb.graph = SndReverbGraph{};
    gSndMixer.reverbMode = kSndReverbOff;
}

// Builds the simple reverb of the description; false leaves it off.
bool SndBuildSimple(const Uint8* description)
{
    SndReverbState& reverb = gSndReverb;
    const Uint16 rate = gSndMixer.rate;
    // The counts are checked before anything is built, because they index the fixed array of
    // lines.
    for (Uint32 g = 0; g < kSndReverbGroups; ++g)
    {
        if (description[4 + g] > kSndReverbGroupLines)
            return false;
    }
    // The decay byte becomes the loop gain: 75 gives 0.5 and 250 gives 1.
    const float k = (description[7] + 100) / 350.0f;
    // Four bytes per line follow the header, the groups one after another without gaps: delay in
    // milliseconds, high byte first, then two signed coefficients.
    const Uint8* at = description + 8;
    for (Uint32 g = 0; g < kSndReverbGroups; ++g)
    {
        for (Uint32 i = 0; i < description[4 + g]; ++i, at += 4)
        {
            const Sint64 delay = (at[0] << 8) | at[1];
            // A delay of 20 ms at 48000 is 960 samples and becomes 967. The minimum of 3 gives
            // even a zero delay a usable line.
            const Sint32 length = SndFirstPrimeFrom(std::max<Sint64>(3, delay * rate / 1000));
            void* buffer = SoundEngineAlloc(static_cast<Uint32>(length * sizeof(float)));
            if (!buffer)
                return false;
            SoundEngineZero(buffer, static_cast<Uint32>(length * sizeof(float)));
            SndReverbLine& line = reverb.lines[g][i];
            const float a = static_cast<Sint8>(at[2]) / 127.0f;
            const float f = static_cast<Sint8>(at[3]) / 127.0f;
            line.buffer = static_cast<float*>(buffer);
            line.length = length;
            line.a = a;
            line.minusA = -a;
            // The two factors add up to k. With f at 0 there is no low-pass and the stored value
            // is simply scaled by k.
            line.damped = f * k;
            line.undamped = (1.0f - f) * k;
            // Raised line by line, so the count covers only lines that are fully set up.
            reverb.lineCount[g] = static_cast<Uint8>(i + 1);
        }
    }
    return true;
}

Uint32 SndBig32(const Uint8* p)
{
    // High byte first. The casts come before the shifts so that a top byte of 128 or more does not
    // shift into the sign of an int.
    return (Uint32(p[0]) << 24) | (Uint32(p[1]) << 16) | (Uint32(p[2]) << 8) | p[3];
}

Uint16 SndBig16(const Uint8* p)
{
    return static_cast<Uint16>((p[0] << 8) | p[1]);
}

Uint32 SndNodeBytes(Uint8 type)
{
    // Size of a node in the description: type, speaker, then one 16-bit parameter in the short
    // form or three in the long one. Each walk over the nodes steps by this, so a wrong size would
    // misread everything after the node.
    switch (type)
    {
        case kSndNodeLowPass:
        case kSndNodeFIRBandPass:
        case kSndNodeResonator:
        case kSndNodeDelay:
            return 8;
        default:
            return 4;
    }
}

Uint32 SndNodeInputs(Uint8 type)
{
    // A bus node takes none, which also makes it impossible to link anything into one.
    return type == kSndNodeBus ? 0 : type == kSndNodeSum ? 2 : 1;
}

// A windowed sinc of the normalised cut-off: the low-pass the FIR nodes are made of, unit gain
// at 0 Hz.
void SndLowPassTaps(float cutoff, float* taps)
{
    // The cut-off is a fraction of the sample rate, from 0 to 0.5.
    float sum = 0.0f;
    for (Sint32 n = 0; n < kSndFIRTaps; ++n)
    {
        const float m = static_cast<float>(n - kSndFIRTaps / 2);
        // The middle tap is the limit of the formula, which would otherwise be 0 / 0.
        const float sinc = m == 0.0f
                               ? 2.0f * cutoff
                               : std::sin(2.0f * float(M_PI) * cutoff * m) / (float(M_PI) * m);
        // A Hamming window: 0.08 at both ends and 1 at the middle tap.
        const float window = 0.54f - 0.46f * std::cos(2.0f * float(M_PI) * n / (kSndFIRTaps - 1));
        taps[n] = sinc * window;
        sum += taps[n];
    }
    // Scales the taps to a sum of 1. A cut-off of 0 gives all-zero taps, which stay zero instead
    // of being divided by zero.
    for (Sint32 n = 0; n < kSndFIRTaps && sum != 0.0f; ++n)
        taps[n] /= sum;
}

// Parameters become coefficients against the output rate; false for a node that cannot be.
bool SndSetUpNode(SndReverbNode& node, Uint16 rate, Uint8*& cursor, Uint8* end)
{
    const float nyquist = rate / 2.0f;
    // Frequencies above half the rate are held there: 60000 Hz at a rate of 48000 becomes 0.5.
    const auto normalised = [&](Uint16 hertz) { return std::min<float>(hertz, nyquist) / rate; };
    const Uint16* p = node.parameter;
    switch (node.type)
    {
        case kSndNodeLowPass:
            // The pole of a one-pole low-pass; the lower the cut-off, the nearer it is to 1 and
            // the slower the output follows.
            node.coefficient[0] = std::exp(-2.0f * float(M_PI) * normalised(p[0]));
            // Gains are in 256ths, so 256 leaves the level unchanged.
            node.gain = p[1] / 256.0f;
            break;
        case kSndNodeFIRLowPass:
            SndLowPassTaps(normalised(p[0]), node.coefficient);
            break;
        case kSndNodeFIRHighPass:
            SndLowPassTaps(normalised(p[0]), node.coefficient);
            // A unit impulse minus the low-pass leaves what the low-pass removes.
            for (Sint32 n = 0; n < kSndFIRTaps; ++n)
                node.coefficient[n] = (n == kSndFIRTaps / 2 ? 1.0f : 0.0f) - node.coefficient[n];
            break;
        case kSndNodeFIRBandPass:
        {
            // The band is the difference of two low-passes, lower edge in p[0] and upper edge in
            // p[1]. With both at unit gain, 0 Hz cancels out.
            float low[kSndFIRTaps];
            SndLowPassTaps(normalised(p[0]), low);
            SndLowPassTaps(normalised(p[1]), node.coefficient);
            for (Sint32 n = 0; n < kSndFIRTaps; ++n)
                node.coefficient[n] -= low[n];
            break;
        }
        case kSndNodeResonator:
        {
            // The bandwidth p[1] sets the pole radius and p[0] the centre frequency. A bandwidth
            // above 0 keeps the radius below 1, so the ringing dies away.
            const float radius = std::exp(-float(M_PI) * normalised(p[1]));
            node.coefficient[0] = 2.0f * radius * std::cos(2.0f * float(M_PI) * normalised(p[0]));
            node.coefficient[1] = -radius * radius;
            // Narrow bands ring longer, so the input is scaled down by 1 - radius to make up for
            // it.
            node.gain = (1.0f - radius) * p[2] / 256.0f;
            break;
        }
        case kSndNodeGain:
            node.gain = p[0] / 256.0f;
            break;
        case kSndNodeDelay:
        {
            const Sint64 samples = Sint64(p[0]) * rate / 1000;
            // SndBuildGraph reserves space with this same formula, so change both together. For 20
            // ms at 48000, 960 samples are 60 blocks of 16, the next prime is 61, and the line has
            // 976 samples.
            node.length = 16 * SndFirstPrimeFrom(std::max<Sint64>((samples + 15) / 16, 2));
            const std::size_t bytes = std::size_t(node.length) * sizeof(float);
            if (bytes > std::size_t(end - cursor))
                return false;
            node.line = reinterpret_cast<float*>(cursor);
            cursor += bytes;
            node.feedback = std::min<float>(p[1], 127) / 127.0f;
            node.damping = std::min<float>(p[2], 127) / 127.0f;
            break;
        }
        default:
            break;
    }
    return true;
}

// The node's samples of this block, its inputs pulled first.
const float* SndPull(SndReverbGraph& graph, Sint32 index, Sint32 count)
{
    SndReverbNode& node = graph.nodes[index];
    // Already computed for this block. A node with several consumers must run once, or its filter
    // state and delay position would advance twice.
    if (node.generation == graph.generation)
        return node.buffer;
    // The recursion ends because SndBuildGraph accepted the graph only without loops.
    node.generation = graph.generation;
    float* out = node.buffer;
    const float* in = node.input[0] >= 0 ? SndPull(graph, node.input[0], count) : nullptr;
    const float* second = node.input[1] >= 0 ? SndPull(graph, node.input[1], count) : nullptr;
    for (Sint32 i = 0; i < count; ++i)
    {
        // An unlinked input is silence; delays and resonators still play out what they hold.
        const float x = in ? in[i] : 0.0f;
        float y = 0.0f;
        switch (node.type)
        {
            case kSndNodeBus:
                y = gSndMixer.reverbBus[i];
                break;
            case kSndNodeLowPass:
                node.state[0] =
                    (1.0f - node.coefficient[0]) * x + node.coefficient[0] * node.state[0];
                y = node.state[0] * node.gain;
                break;
            case kSndNodeFIRLowPass:
            case kSndNodeFIRHighPass:
            case kSndNodeFIRBandPass:
                // Moves the older inputs up one place to make room for the newest at index 0.
                std::memmove(node.history + 1, node.history, (kSndFIRTaps - 1) * sizeof(float));
                node.history[0] = x;
                for (Sint32 n = 0; n < kSndFIRTaps; ++n)
                    y += node.coefficient[n] * node.history[n];
                break;
            case kSndNodeResonator:
                y = node.gain * x + node.coefficient[0] * node.state[0] +
                    node.coefficient[1] * node.state[1];
                node.state[1] = node.state[0];
                node.state[0] = y;
                break;
            case kSndNodeGain:
                y = x * node.gain;
                break;
            case kSndNodeDelay:
                // Read before it is overwritten, so a sample comes back after exactly length
                // steps.
                y = node.line[node.at];
                node.state[0] = node.damping * node.state[0] + (1.0f - node.damping) * y;
                // The tiny constant keeps a fading tail from decaying into denormal numbers, which
                // are slow to compute on many processors.
                node.line[node.at] = x + node.feedback * node.state[0] + 1e-30f;
                if (++node.at >= node.length)
                    node.at = 0;
                break;
            case kSndNodeSum:
                y = x + (second ? second[i] : 0.0f);
                break;
            default: // the tee: its input, computed once for both of its consumers
                y = x;
                break;
        }
        out[i] = y;
    }
    return out;
}

// True when following inputs from the node never comes back to a node on the way.
bool SndAcyclic(const SndReverbNode* nodes, Sint32 index, Uint8* marks)
{
    // Marks are 0 for unseen, 1 for on the current path and 2 for finished. Meeting a 1 means a
    // loop: a node linked to itself is marked 1 and met again at once. Finished nodes are not
    // walked twice, even across calls with the same marks.
    if (marks[index] == 2)
        return true;
    if (marks[index] == 1)
        return false;
    marks[index] = 1;
    for (Sint32 input : nodes[index].input)
    {
        if (input >= 0 && !SndAcyclic(nodes, input, marks))
            return false;
    }
    marks[index] = 2;
    return true;
}

// Builds the graph room's layout for the speakers, or the nearest smaller one with nodes. Any
// fault in the description builds nothing.
bool SndBuildGraph(const Uint8* description, Uint8 speakers)
{
    Uint32 nodeCounts[kSndMaxSpeakers], connectionCounts[kSndMaxSpeakers];
    for (Uint32 l = 0; l < kSndMaxSpeakers; ++l)
    {
        nodeCounts[l] = SndBig32(description + 8 + 4 * l);
        connectionCounts[l] = SndBig32(description + 24 + 4 * l);
        // Limits the counts before they are used for walking, sizing and indexing.
        if (nodeCounts[l] > kSndMaxNodes || connectionCounts[l] > kSndMaxConnections)
            return false;
    }
    // The layouts follow one another, each its nodes and then its connections.
    const Uint8* at = description + kSndGraphHeader;
    const Uint8* layoutNodes[kSndMaxSpeakers] = {};
    const Uint8* layoutConnections[kSndMaxSpeakers] = {};
    for (Uint32 l = 0; l < kSndMaxSpeakers; ++l)
    {
        // Unused layouts are walked too, because a layout's start is known only from the end of
        // the one before.
        layoutNodes[l] = at;
        for (Uint32 n = 0; n < nodeCounts[l]; ++n)
        {
            // An unknown type has no known size, so the walk could not go on past it.
            if (at[0] > kSndNodeTee)
                return false;
            at += SndNodeBytes(at[0]);
        }
        layoutConnections[l] = at;
        at += 12 * connectionCounts[l];
    }
    // Falls back to fewer speakers: with four speakers and layouts only for one and two, index 3
    // steps down to 1.
    Sint32 layout = std::clamp<Sint32>(speakers, 1, kSndMaxSpeakers) - 1;
    while (layout >= 0 && nodeCounts[layout] == 0)
        --layout;
    if (layout < 0)
        return false;
    const Uint32 count = nodeCounts[layout];
    const Uint16 rate = gSndMixer.rate;

    // One allocation: the nodes, their block buffers and their delay lines.
    Sint64 bytes = Sint64(count) * (sizeof(SndReverbNode) + kSndMixBlock * sizeof(float)) + 64;
    // Adds each delay line to the total, computed just as SndSetUpNode will claim it.
    const Uint8* node = layoutNodes[layout];
    for (Uint32 n = 0; n < count; ++n, node += SndNodeBytes(node[0]))
    {
        if (node[0] == kSndNodeDelay)
        {
            const Sint64 samples = Sint64(SndBig16(node + 2)) * rate / 1000;
            bytes += 16 * Sint64(SndFirstPrimeFrom(std::max<Sint64>((samples + 15) / 16, 2))) *
                     Sint64(sizeof(float));
        }
    }
    // The sum is kept in 64 bits because long delays in many nodes can exceed the allocator's
    // 32-bit size; such a room is refused.
    void* memory = bytes <= 0xFFFFFFFFll ? SoundEngineAlloc(static_cast<Uint32>(bytes)) : nullptr;
    if (!memory)
        return false;
    SoundEngineZero(memory, static_cast<Uint32>(bytes));
    SndReverbGraph& graph = gSndReverb.graph;
    // Stored before anything else can fail, so that SndReverbOff frees it when a later step
    // returns false.
    graph.memory = memory;
    // Zeroed memory is not enough: the constructors set inputs to -1 and gain to 1.
    graph.nodes = new (memory) SndReverbNode[count];
    graph.nodeCount = count;
    // Hands out the space behind the nodes: for each node its block buffer, followed by its delay
    // line if it has one.
    Uint8* cursor = static_cast<Uint8*>(memory) + sizeof(SndReverbNode) * count;
    Uint8* const end = static_cast<Uint8*>(memory) + bytes;
    node = layoutNodes[layout];
    for (Uint32 n = 0; n < count; ++n, node += SndNodeBytes(node[0]))
    {
        SndReverbNode& made = graph.nodes[n];
        made.type = node[0];
        made.speaker = node[1];
        // Runs once for a node of 4 bytes and three times for one of 8.
        for (Uint32 k = 0; k + 1 < SndNodeBytes(node[0]) / 2; ++k)
            made.parameter[k] = SndBig16(node + 2 + 2 * k);
        made.buffer = reinterpret_cast<float*>(cursor);
        cursor += kSndMixBlock * sizeof(float);
        if (!SndSetUpNode(made, rate, cursor, end))
            return false;
    }
    const Uint8* connection = layoutConnections[layout];
    for (Uint32 c = 0; c < connectionCounts[layout]; ++c, connection += 12)
    {
        // A connection is 12 bytes: source and target node as 32-bit indices, then the target's
        // port, counted from 1.
        const Uint32 source = SndBig32(connection), target = SndBig32(connection + 4);
        const Uint8 port = connection[8];
        if (source >= count || target >= count || port < 1 || port > 2 ||
            port > SndNodeInputs(graph.nodes[target].type))
            return false;
        Sint32& input = graph.nodes[target].input[port - 1];
        if (input >= 0)
            return false; // a port is linked once
        input = static_cast<Sint32>(source);
    }
    Uint8 marks[kSndMaxNodes] = {};
    // Nodes that reach no speaker are checked for loops as well.
    for (Uint32 n = 0; n < count; ++n)
    {
        if (!SndAcyclic(graph.nodes, static_cast<Sint32>(n), marks))
            return false;
        const Uint8 speaker = graph.nodes[n].speaker;
        // If several nodes name the same speaker, the first one keeps it.
        if (speaker >= 1 && speaker <= kSndMaxSpeakers && graph.output[speaker - 1] < 0)
            graph.output[speaker - 1] = static_cast<Sint32>(n);
    }
    return true;
}

// A speaker without an output node of its own takes its pair's (0 and 1, 2 and 3), else the
// first speaker's.
Sint32 SndGraphOutput(const SndReverbGraph& graph, Uint8 speaker)
{
    if (graph.output[speaker] >= 0)
        return graph.output[speaker];
    // Flipping the lowest bit gives the partner, so speaker 3 tries 2 before falling back to
    // speaker 0. The answer is -1 if that has none either.
    if (graph.output[speaker ^ 1] >= 0)
        return graph.output[speaker ^ 1];
    return graph.output[0];
}

void SndRunGraph(float* const* buses, Uint8 speakers, Sint32 count)
{
    SndReverbGraph& graph = gSndReverb.graph;
    // Makes the buffers of the previous block stale in one step. Speakers that share an output
    // node then reuse its samples, and nodes no output depends on are not run.
    ++graph.generation;
    for (Uint8 s = 0; s < speakers && s < kSndMaxSpeakers; ++s)
    {
        const Sint32 output = SndGraphOutput(graph, s);
        if (output < 0)
            continue;
        const float* samples = SndPull(graph, output, count);
        for (Sint32 i = 0; i < count; ++i)
            buses[s][i] += samples[i];
    }
}

void SndApplySoftware()
{
    // Torn down first, so each early return below leaves the reverb off.
    SndReverbOff();
    const SndEnvironment& record = gSndReverb.software;
    // Without the mixer's memory there is no bus to work on; the record is kept all the same.
    if (record.number == kSndEnvironmentOff || !gSndMixer.memory)
        return;
    const Uint8* description = kSndBuiltInRoom;
    if (record.number == kSndEnvironmentCustom)
    {
        // Tuning data may pick the custom room without giving one.
        if (record.p1 == 0)
            return;
        description = reinterpret_cast<const Uint8*>(record.p1);
    }
    if (description[2] == kSndDescriptionGraph)
    {
        if (!SndBuildGraph(description, gSndMixer.speakers))
        {
            SndReverbOff();
            return;
        }
        // Sends gathered for the previous room must not sound in the new one. The mode is set
        // last, once the room is complete.
        std::fill(gSndMixer.reverbBus, gSndMixer.reverbBus + kSndMixBlock, 0.0f);
        gSndMixer.reverbMode = kSndReverbGraph;
        return;
    }
    if (description[2] != kSndDescriptionSimple)
        return;
    void* buffers = SoundEngineAlloc(2 * kSndMixBlock * sizeof(float));
    if (!buffers)
        return;
    // Room for two blocks, one for each side's group.
    SoundEngineZero(buffers, 2 * kSndMixBlock * sizeof(float));
    gSndReverb.buffers = static_cast<float*>(buffers);
    if (!SndBuildSimple(description))
    {
        SndReverbOff();
        return;
    }
    std::fill(gSndMixer.reverbBus, gSndMixer.reverbBus + kSndMixBlock, 0.0f);
    gSndMixer.reverbMode = kSndReverbSimple;
}

void SndRunLine(SndReverbLine& line, const float* in, float* out, Sint32 count)
{
    for (Sint32 i = 0; i < count; ++i)
    {
        // With a = 0.5, no damping, k = 1 and an empty line, an input of 1 gives -0.5 at once and
        // stores 0.75, which comes out one line length later. The input is read before the output
        // is written, so in and out may be the same buffer.
        const float x = in[i];
        const float y = line.minusA * x + line.buffer[line.at];
        // The added 1e-30 keeps the recirculating value out of the denormal range.
        line.state = line.damped * line.state + line.undamped * (line.a * y + x + 1e-30f);
        line.buffer[line.at] = line.state;
        if (++line.at >= line.length)
            line.at = 0;
        out[i] = y;
    }
}

void SndRunGroup(Uint32 group, const float* in, float* out, Sint32 count)
{
    // The first line reads in, and the others work in place on out. A group without lines leaves
    // out untouched, so callers must check the line count before using it.
    for (Uint32 i = 0; i < gSndReverb.lineCount[group]; ++i)
    {
        SndRunLine(gSndReverb.lines[group][i], in, out, count);
        in = out;
    }
}

void SndReapplySends()
{
    SoundEngineState& engine = gSoundEngine;
    for (Sint32 i = 0; i < engine.voiceCount; ++i)
    {
        const SndVoice& voice = engine.voices[i];
        // Skips voices that are not playing, lack the first-voice mark or have no handle.
        if (voice.state != kSndVoicePlaying || voice.firstVoice != kSndFirstVoice ||
            voice.handle < 0)
            continue;
        // The new level has to be computed before the voice output applies it.
        SoundEngineComputeSend(i);
        if (engine.voiceOutput)
            engine.voiceOutput->ApplySend(i);
    }
}

bool SndSelectsSoftware(Uint32 selector)
{
    // With none of bits 3 to 8 set, this and SndSelectsHardware both answer true, so such a
    // selector addresses both records.
    return (selector & 0x1F8) == 0 || (selector & kSndEnvironmentSoftware);
}

bool SndSelectsHardware(Uint32 selector)
{
    return (selector & 0x1F8) == 0 ||
           (selector & (kSndEnvironmentHardware | kSndEnvironmentHardwareToo));
}

} // namespace

Sint32 SoundEngineSetEnvironment(Uint32 selector, Sint32 level, Sint32 environment,
                                 std::intptr_t p1, std::intptr_t p2)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    // Selectors with any of the low three bits set are accepted but change nothing.
    if ((selector & 7) != 0)
        return kSoundEngineOK;
    {
        // The inner block ends the hold before SoundEngineSetEnvironmentSend takes the lock for
        // itself, so a mixing pass can run in between with the new room and the old sends.
        cPXCriticalSectionLock hold(engine.lock);
        if (SndSelectsSoftware(selector))
        {
            gSndReverb.software.number = environment;
            gSndReverb.software.p1 = p1;
            gSndReverb.software.p2 = p2;
            SndApplySoftware();
        }
        // The sound layer has no property sets, so the hardware reverb cannot be reached: its
        // record is kept and hardware voices play dry.
        if (SndSelectsHardware(selector))
        {
            gSndReverb.hardware.number = environment;
            gSndReverb.hardware.p1 = p1;
            gSndReverb.hardware.p2 = p2;
        }
    }
    // Turning the environment off also brings the selected send down to 0, whatever level was
    // passed.
    return SoundEngineSetEnvironmentSend(selector, environment != kSndEnvironmentOff ? level : 0);
}

Sint32 SoundEngineSetEnvironmentSend(Uint32 selector, Sint32 level)
{
    SoundEngineState& engine = gSoundEngine;
    if (!engine.initialised)
        return kSoundEngineNotInitialised;
    cPXCriticalSectionLock hold(engine.lock);
    // Held to 0 to 127: a level of 200 becomes 127 and a negative one 0.
    const Uint8 send = static_cast<Uint8>(std::clamp(level, 0, 127));
    // Index 0 of environmentSend is the software level and index 1 the hardware level.
    if (SndSelectsSoftware(selector))
        gSndReverb.software.send = engine.environmentSend[0] = send;
    if (SndSelectsHardware(selector))
        gSndReverb.hardware.send = engine.environmentSend[1] = send;
    SndReapplySends();
    return kSoundEngineOK;
}

void SoundEngineReverbProcess(float* const* buses, Uint8 speakers, Sint32 count)
{
    // Takes no lock itself and adds to the buses rather than replacing them. count must not exceed
    // kSndMixBlock, the size of the scratch buffers and node buffers.
    SndMixerState& mixer = gSndMixer;
    if (mixer.reverbMode == kSndReverbOff)
        return;
    float* bus = mixer.reverbBus;
    if (mixer.reverbIdle < kSndReverbIdleBlocks)
    {
        ++mixer.reverbIdle;
        if (mixer.reverbMode == kSndReverbGraph)
        {
            SndRunGraph(buses, speakers, count);
            // The graph reads the bus while it runs, so clearing has to wait until every speaker
            // is done.
            std::fill(bus, bus + count, 0.0f);
            return;
        }
        float* a = gSndReverb.buffers;
        float* b = gSndReverb.buffers + kSndMixBlock;
        // Group 0 is common to both sides and works in place on the bus. Group 1 then takes that
        // result for the even speakers and group 2 for the odd ones, which makes the two sides
        // differ.
        SndRunGroup(0, bus, bus, count);
        SndRunGroup(1, bus, a, count);
        SndRunGroup(2, bus, b, count);
        for (Uint8 s = 0; s < speakers; ++s)
        {
            // Each side takes the buffer its group filled.
            const float* from = bus;
            // A side whose group is empty falls back to the common signal, since its buffer was
            // not filled.
            if ((s & 1) && gSndReverb.lineCount[2])
                from = b;
            else if (!(s & 1) && gSndReverb.lineCount[1])
                from = a;
            for (Sint32 i = 0; i < count; ++i)
                buses[s][i] += from[i];
        }
    }
    // Reached by the simple room and by an idle one of either form, so the next block starts from
    // an empty bus.
    std::fill(bus, bus + count, 0.0f);
}

void SoundEngineReverbRelease()
{
    // The environment record survives, but the room is built again only when
    // SoundEngineSetEnvironment next selects the software reverb.
    SndReverbOff();
}

Sint32 SoundEngineReverbLineLengths(Uint32 group, Sint32* lengths, Sint32 capacity)
{
    if (group >= kSndReverbGroups)
        return 0;
    // The answer is the full count even if capacity is smaller: six lines with room for four fills
    // four entries and returns 6.
    const Sint32 count = gSndReverb.lineCount[group];
    for (Sint32 i = 0; i < count && i < capacity; ++i)
        lengths[i] = gSndReverb.lines[group][i].length;
    return count;
}

Sint32 SoundEngineReverbNodeCount()
{
    // Is 0 unless a graph room is built, as SndReverbOff resets the graph.
    return static_cast<Sint32>(gSndReverb.graph.nodeCount);
}
