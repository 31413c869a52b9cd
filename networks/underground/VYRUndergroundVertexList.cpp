/*
 * Stores and draws the vertex lists of the buried layers, posts their occupant messages and puts
 * their drawables into the renderer. Writing and reading go through the fields in the same order.
 * Both draw functions end in VYRDrawUndergroundPoints, which sets view, draw state and texture
 * before it hands the points over. Whether a drawable is in the renderer is not kept here: the
 * caller holds that flag and passes it in.
 */
#include "networks/underground/VYRUndergroundVertexList.h"

#include "city/cIVYROccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "resdb/VYRStreamHelpers.h"

namespace
{

// The stored form has five floats of 4 bytes and four colour bytes: 20 + 4 = 24.
constexpr Uint64 kUndergroundStoredVertexBytes = 24;

// Position, colour and one texture coordinate: the 24 bytes of a network vertex.
constexpr Uint32 kUndergroundVertexFormat = 10;
// DrawArrays gets the vertices as raw memory, so a struct of another size would no longer fit the
// format.
static_assert(sizeof(VYRNetworkVertex) == 24);

// Any value other than 1 or 2 gets the highlight state. The result refers to shared constants, so
// a caller that changes bits has to work on a copy.
const cVYRDrawStateBits& UndergroundDrawState(Uint32 which)
{
    constexpr Uint32 kNone = cVYRDrawStateBits::kDontCare;
    static const cVYRDrawStateBits kCap{true, true,  true,  false, false, 1, false,
                                        3,    kNone, kNone, kNone, -1.0f, 1, kNone};
    static const cVYRDrawStateBits kExtra{true, true, true, false, true,  0, false,
                                          3,    4,    5,    kNone, -1.0f, 1, kNone};
    return which == 1 ? kCap : which == 2 ? cVYRDrawStateBits::BlendedTextured() : kExtra;
}

} // namespace

void VYRWriteUndergroundVertices(cIKWWriteStream& stream, const VYRUndergroundVertexList& list)
{
    stream.WriteUint32(static_cast<Uint32>(list.size()));
    for (const VYRNetworkVertex& vertex : list)
    {
        // Field by field, so the record does not depend on the order of the members in memory; the
        // reader has to take the same order.
        for (const Float32 value : {vertex.x, vertex.y, vertex.z, vertex.u, vertex.v})
            stream.WriteFloat32(value);
        for (const Uint8 value : {vertex.red, vertex.green, vertex.blue, vertex.alpha})
            stream.WriteUint8(value);
    }
}

bool VYRReadUndergroundVertices(cIKWReadStream& stream, VYRUndergroundVertexList& list)
{
    list.clear();
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // The product is 64 bits wide, so no 32-bit count can wrap it. A count of 3 needs 72 bytes:
    // with 71 left the read stops here, before the list grows.
    if (VYRGetBytesLeft(stream, left) && count * kUndergroundStoredVertexBytes > left)
        return false;
    // A stream that cannot tell what it holds grows the list only with the vertices read.
    for (Uint32 k = 0; k < count && !stream.IsFailed(); ++k)
    {
        VYRNetworkVertex& vertex = list.emplace_back();
        for (Float32* value : {&vertex.x, &vertex.y, &vertex.z, &vertex.u, &vertex.v})
            stream.ReadFloat32(value);
        for (Uint8* value : {&vertex.red, &vertex.green, &vertex.blue, &vertex.alpha})
            stream.ReadUint8(value);
    }
    // A failure in the middle of a vertex is caught here at the latest, and the partly read list
    // is dropped.
    if (stream.IsFailed())
    {
        list.clear();
        return false;
    }
    return true;
}

void VYRPostUndergroundTwin(cIVYROccupant* occupant, Uint32 type, Uint32 data)
{
    // Other message types have no twin and are ignored.
    if (type != kVYRMessageInsertOccupant && type != kVYRMessageRemoveOccupant)
        return;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(type == kVYRMessageInsertOccupant
                                     ? kVYRMessageInsertUndergroundOccupant
                                     : kVYRMessageRemoveUndergroundOccupant)
               : nullptr;
    if (!message)
        return;
    message->SetDataPointer(1, occupant);
    message->SetObject(2, occupant);
    message->SetData(2, occupant->TestFlags(kVYROccupantFlagVisible) ? 1 : 0);
    message->SetData(3, occupant->GetOccupantType());
    message->SetData(4, data);
    server->Post(message, false);
}

void VYRDrawUndergroundList(cVYRDrawContext& context, Uint32 state, const cVYRTexture* texture,
                            Uint32 primitive, const VYRUndergroundVertexList& list,
                            bool throughGround, Uint32 wrap, Uint32 minFilter)
{
    VYRDrawUndergroundPoints(context, state, texture, primitive, list.data(),
                             static_cast<Uint32>(list.size()), throughGround, wrap, minFilter);
}

void VYRDrawUndergroundPoints(cVYRDrawContext& context, Uint32 state, const cVYRTexture* texture,
                              Uint32 primitive, const VYRNetworkVertex* points, Uint32 count,
                              bool throughGround, Uint32 wrap, Uint32 minFilter)
{
    context.FetchViewTransform();
    cVYRDrawStateBits bits = UndergroundDrawState(state);
    if (throughGround)
    {
        // The mask bit goes with the cleared value, so that the state turns the depth test off
        // instead of leaving it open.
        bits.value &= ~cVYRDrawStateBits::kDepthTest;
        bits.mask |= cVYRDrawStateBits::kDepthTest;
    }
    context.ApplyDrawState(bits);
    // Without a texture, the binding and modes of the unit are not touched here; a texture that
    // has no names binds name 0.
    if (texture)
    {
        context.BindTexture(texture->nameCount > 0 ? texture->names[0] : 0, 0);
        context.SetTextureAddressing(wrap, wrap, 0);
        context.SetTextureFiltering(1, minFilter, 0);
    }
    context.DrawArrays(primitive, kUndergroundVertexFormat, count, points);
}

void VYRJoinUndergroundRenderer(cIVYRModelDrawable* drawable, bool join, bool& inRenderer)
{
    // A repeated join or leave does nothing, which keeps the renderer's add and remove calls in
    // pairs.
    if (join == inRenderer)
        return;
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    if (!renderer)
        return;
    // The flag takes the renderer's answer, so a refused join leaves it false and a later call
    // tries again.
    if (join)
        inRenderer = renderer->AddRenderObject(drawable);
    else
    {
        renderer->RemoveRenderObject(drawable);
        inRenderer = false;
    }
}
