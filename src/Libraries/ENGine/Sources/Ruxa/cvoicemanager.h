#pragma once
// Recorded voice lines: the registered voice banks (each loaded as the bank set
// "VM_<id>") and a ring of ten requests, so that the lines of a conversation
// play one after the other, each after its delay, never two at once. Lines play
// on the voices family. Main thread; every caller tests that sound is on first.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct SND_tdst_BankSet;

struct CVoiceBankEntry {
    OBJ_tdst_GameObject* pst_Owner;  // kept, never read
    uint32_t ul_BankId;
    uint32_t ul_Count;
    uint32_t* pul_Events;
    uint32_t ul_State;  // 0 resident, 1 unloaded, 2 loading, 3 unloading, 4 loaded
    SND_tdst_BankSet* pst_Request;
};

struct VoiceRequest {
    OBJ_tdst_GameObject* pst_Object;
    uint32_t ul_Event;
    int32_t l_Instance;  // -1 until played
    float f_StartTime;
    float f_Delay;
    float f_QueueTime;
};

constexpr int32_t VOICE_C_RingSize = 10;
constexpr uint32_t VOICE_C_MaxBanks = 19;

struct CVoiceManager {
    uint32_t ul_Paused;
    uint32_t ul_BankCount;
    CVoiceBankEntry* apst_Banks[20];
    int32_t l_Current;
    int32_t l_Tail;
    int32_t l_Write;  // -1: empty
    VoiceRequest ast_Requests[VOICE_C_RingSize];

    static CVoiceManager* Create();
    static CVoiceManager* Get();
    static void Destroy();
    static void FreeBanks();
    static void Reset();
    static uint32_t AddBank(OBJ_tdst_GameObject* owner, uint32_t bank, uint32_t count, const uint32_t* events,
                            int32_t resident);
    static void RemoveBank(uint32_t bank);
    static void LoadBank(uint32_t bank);
    static void UnloadBank(uint32_t bank);
    static void SwitchBank(uint32_t bank);
    static int32_t IsBankReady(uint32_t bank);
    static void PlayVoice(OBJ_tdst_GameObject* o, uint32_t bank, uint32_t index, int32_t mode, float delay);
    static void QueueVoice(OBJ_tdst_GameObject* o, uint32_t event, int32_t mode, float delay);
    static int32_t GetQueueState();
    static int32_t StopCurrent(int32_t stop);
    static int32_t SkipCurrent(int32_t stop);
    static int32_t TakeRequest();
    static void Update();
    static void RemoveObject(OBJ_tdst_GameObject* o);
    static void ResyncAfterRewind();
    static void SetPaused(uint32_t paused);
};
