#pragma once

// What the serialised-record and key-file targets share with their seeds: the input is a flag
// byte (bit 0: least significant byte first; bit 1: for serialised records a stream that cannot
// tell its size, for key files the text form) and then the record.

#include "framework/cKWCOM.h"
#include "resdb/cKWKeyFile.h"
#include "resdb/cKWPersistReadRecord.h"
#include "resdb/cKWPersistWriteRecord.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <vector>

using cFuzzPersistBytes = std::vector<Uint8>;

inline constexpr Uint8 kFuzzLeastFirst = 1;
inline constexpr Uint8 kFuzzSizelessStream = 2;

// A resource of nodes that share, cycle, embed and refer to another resource, written with the
// flags' byte order, the flag byte first.
inline cFuzzPersistBytes FuzzPersistSeed(Uint8 flags, Uint32 nodes)
{
    cPersistNodeCOM com;
    KWSetCOM(&com);
    cKWRefPtr<cPersistNode> resource = new cPersistNode;
    cKWRefPtr<cPersistNode> other = new cPersistNode;
    other->SetKey({0x7e5a9200, 1, 2});
    std::vector<cKWRefPtr<cPersistNode>> made;
    for (Uint32 i = 0; i < nodes; ++i)
    {
        cKWRefPtr<cPersistNode> node =
            new cPersistNode(i % 3 ? kPersistNodeClass : kPersistOtherNodeClass);
        node->owner = resource;
        node->value = i * 7;
        node->plain = i % 3 == 0;
        if (!made.empty())
            node->refs.emplace_back(made[i / 2].get());
        made.push_back(node);
        resource->refs.emplace_back(node.get());
    }
    resource->refs.emplace_back(other.get());
    if (!made.empty())
        resource->child = made.back().get();
    cPersistBytesWriteStream* stream = new cPersistBytesWriteStream(flags & kFuzzLeastFirst);
    cKWRefPtr<cIKWWriteStream> held = stream;
    cKWRefPtr<cIKWPersistWriteRecord> writer = new cKWPersistWriteRecord;
    writer->WriteResource(resource, stream);
    cFuzzPersistBytes bytes = {flags};
    bytes.insert(bytes.end(), stream->bytes.begin(), stream->bytes.end());
    for (const auto& node : made)
        node->Unlink();
    resource->Unlink();
    KWSetCOM(nullptr);
    return bytes;
}

// A key file with an entry of every type, in the flags' form (bit 1: text), the flag byte
// first.
inline cFuzzPersistBytes FuzzKeyFileSeed(Uint8 flags)
{
    cKWRefPtr<cTestRecord> record = new cTestRecord({}, nullptr, flags & kFuzzLeastFirst);
    cKWRefPtr<cKWKeyFile> keyFile = new cKWKeyFile;
    if (flags & 2)
        keyFile->BeginText(record);
    else
        keyFile->BeginBinary(record);
    keyFile->SetUint8({11, 1, 2}, 5, 1);
    keyFile->SetUint16({12, 2, 2}, 500, 1);
    keyFile->SetUint32({13, 3, 2}, 70000, 0);
    keyFile->SetSint32({14, 4, 2}, -9, 1);
    keyFile->SetFloat32({15, 5, 2}, 2.5f, 0);
    keyFile->SetSint64({16, 6, 2}, -1, 1);
    keyFile->SetString({17, 7, 2}, cPXString("text"), 0);
    keyFile->SetKey({18, 8, 2}, {1, 2, 3}, 1);
    for (Uint16 type = 1; type <= 8; ++type)
        keyFile->SetName({Uint32(10 + type), type, 2}, cPXString("Entry"));
    keyFile->Write();
    cFuzzPersistBytes bytes = {flags};
    bytes.insert(bytes.end(), record->bytes.begin(), record->bytes.end());
    return bytes;
}
