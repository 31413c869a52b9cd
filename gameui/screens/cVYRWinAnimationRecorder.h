#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <vector>

class cIKWBitmap;
class cIKWGDriverScreenCapture;
class cIKWWinBtn;
class cIKWWinOptGrp;
class cIKWWinText;
class cIKWWinTextEdit;
class cIVYRAnimationTickManager;
class cVYRWinCaptureFrame;

constexpr Uint32 kVYRRecorderWindowID = 0x6acb1af1;
constexpr Uint32 kVYRCaptureFrameWindowID = 0x6acb1c40;
constexpr Uint32 kVYRRecorderStartButtonID = 0x080293a3;
constexpr Uint32 kVYRRecorderCloseButtonID = 0x080293a4;
constexpr Uint32 kVYRRecorderSnapButtonID = 0x080293a5;
// The message the recorder posts itself to step a recording along.
constexpr Uint32 kVYRRecorderTickMessage = 0x8802d2ff;
// The output options of the recorder's group.
constexpr Uint32 kVYRRecorderOutputBMP = 1;
constexpr Uint32 kVYRRecorderOutputPNG = 2;
constexpr Uint32 kVYRRecorderOutputJPG = 3;
// The child ids of the three fields and the status text, by which the window's own tests and
// tools find them.
constexpr Uint32 kVYRRecorderNameEditID = 0x080293b0;
constexpr Uint32 kVYRRecorderRateEditID = 0x080293b1;
constexpr Uint32 kVYRRecorderTimeEditID = 0x080293b2;
constexpr Uint32 kVYRRecorderStatusID = 0x080293b3;
constexpr Uint32 kVYRRecorderOutputGroupID = 0x080293b4;

// The small floating dialog that records a numbered series of still pictures of a rectangle of
// the city view. A recording steps the animation clock by exactly Rate milliseconds per frame
// while the clock's own running is held, so Time seconds always give (1000 / Rate) x Time
// frames, however fast the game draws. The rectangle is a capture frame laid over the city view,
// which the player moves and sizes while no recording runs.
class cVYRWinAnimationRecorder : public KWWin
{
public:
    static constexpr Uint32 kMaxBufferedFrames = 128;
    static constexpr Uint64 kPixelBudget = 0x8000000;
    static constexpr Uint32 kMaxNameLength = 128;
    static constexpr Uint32 kMaxFieldText = 512;
    // Rate x 1000 must fit the tick manager's step time.
    static constexpr Uint32 kMaxRate = 4294967;
    // Ticks from Start, or from a stepped capture, to the next stepped capture.
    static constexpr Sint32 kTicksPerCapture = 4;

    cVYRWinAnimationRecorder();
    cVYRWinAnimationRecorder(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    // A control's notification; every one is taken.
    bool OnCommand(const KWWinMsg& msg);

    // With keepUsable a folder already set stays when it exists or can be made. A folder
    // taken gets a trailing separator.
    void SetOutputDirectory(const cPXString& path, bool keepUsable);
    const cPXString& GetOutputDirectory() const { return mOutputFolder; }
    // Held before Init, the extension is not looked up from the graphics driver.
    void SetCaptureExtension(cIKWGDriverScreenCapture* capture);

    bool Start();
    bool Stop();
    bool CaptureFrame();
    bool WriteFrames();
    bool WriteFramesAndReport();
    bool ReportWritten();
    bool AllocateFrameBuffers();
    void ClearFrameBuffers();
    void UpdateStatus();
    void LoadSettings();
    void SaveSettings();
    // Cut to kMaxNameLength characters, then only ASCII letters, digits and white space.
    static void SanitizeName(const cPXString& text, cPXString& out);
    // The inside of the capture frame's outline in the city view's coordinates, at least 1 x 1.
    KWRect GetCaptureRect();
    // The file of one frame: the folder, the name, the run and the index, by the output type.
    static void FormatFileName(const cPXString& folder, const cPXString& name, Uint32 run,
                               Uint32 index, Sint32 outputType, cPXString& out);

    bool IsRecording() const { return mRecordingWatch.IsRunning(); }
    Uint32 GetRunNumber() const { return mRunNumber; }
    Uint32 GetBufferedCount() const { return mBufferedCount; }
    Uint32 GetBufferCount() const { return Uint32(mFrameBuffers.size()); }
    Sint32 GetTotalFrames() const { return mTotalFrames; }
    Sint32 GetFramesRemaining() const { return mFramesRemaining; }
    Sint32 GetRate() const { return mRate; }
    Uint32 GetFileIndexBase() const { return mFileIndexBase; }
    Sint32 GetOutputType() const { return mOutputType; }
    const cPXString& GetRecordingName() const { return mRecordingName; }
    const cPXString& GetSettingsPath() const { return mSettingsPath; }
    cVYRWinCaptureFrame* GetCaptureFrame() const { return mpCaptureFrame.get(); }

protected:
    ~cVYRWinAnimationRecorder() override;

private:
    void _Construct();
    // The window the capture frame lies on: the city view, else the recorder's parent.
    cIKWWin* _FrameParent();
    Sint32 _MessageBox(const char* text, Uint32 style);
    cIVYRAnimationTickManager* _TickManager();
    // The three fields read; false, with the field named in an OK box, when one is unusable.
    bool _ReadFields(Sint32& rate, Float32& time, Sint32& frames);
    void _SetRecordingLook(bool recording);
    void _EditText(cIKWWinTextEdit* edit, cPXString& out) const;
    // The frame size is kept in the placement store as the position of a stand-in window.
    void _StoreFrameSize();
    void _RestoreFrameSize();

    cKWRefPtr<cVYRWinCaptureFrame> mpCaptureFrame;
    cKWRefPtr<cIKWWin> mpFrameParent;
    cKWRefPtr<cIKWWinText> mpStatus;
    cKWRefPtr<cIKWWinTextEdit> mpNameEdit;
    cKWRefPtr<cIKWWinTextEdit> mpRateEdit;
    cKWRefPtr<cIKWWinTextEdit> mpTimeEdit;
    cKWRefPtr<cIKWWinBtn> mpStartButton;
    cKWRefPtr<cIKWWinBtn> mpCloseButton;
    cKWRefPtr<cIKWWinBtn> mpSnapButton;
    cKWRefPtr<cIKWWinOptGrp> mpOutputGroup;
    std::vector<cKWRefPtr<cIKWWin>> mLabels;
    cKWRefPtr<cIKWGDriverScreenCapture> mpCapture;
    cPXString mNameText{"Animation"};
    cPXString mRateText{"100"};
    cPXString mTimeText{"5"};
    Uint32 mTextColor = 0;
    cPXString mSettingsPath;
    cPXString mOutputFolder;
    cPXString mRecordingName;
    Sint32 mOutputType = Sint32(kVYRRecorderOutputJPG);
    Uint32 mRunNumber = 0;
    Uint32 mBufferedCount = 0;
    Sint32 mRate = 0;
    Float32 mTime = 0.0f;
    Sint32 mTotalFrames = 0;
    KWRect mCaptureRect{};
    std::vector<cKWRefPtr<cIKWBitmap>> mFrameBuffers;
    cPXTimer mRecordingWatch;
    Sint32 mFramesRemaining = 0;
    Sint32 mTickCountdown = 0;
    Uint32 mFileIndexBase = 0;
    bool mbInitialised = false;
    bool mbDragging = false;
    Sint32 mDragX = 0;
    Sint32 mDragY = 0;
};
