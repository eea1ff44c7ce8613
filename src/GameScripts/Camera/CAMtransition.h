#pragma once
// The transition camera: the mode through which the camera's other modes
// hand the view to each other. A mode sets mi_TransitionType to a
// destination type, mi_TransitionRequested to 1 and any destination data the
// type expects, and puts the transition on track 2; the first frame records
// where the view starts and works out the destination, the following frames
// blend towards it, and the end puts the type's next mode on track 2. Main
// thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t Camera_C_Key_trk_Transition = 0x55000040u;
// Modes the transition hands the view to.
constexpr uint32_t Camera_C_Key_CloseView = 0x5500002du;
constexpr uint32_t Camera_C_Key_AimView = 0x55000048u;

// Destination types (mi_TransitionType; -1 none).
enum : int32_t {
    Camera_C_Trans_CloseView = 0,       // into the close view from the normal view
    Camera_C_Trans_CloseToAim = 1,      // from the close view to the aim view
    Camera_C_Trans_LeaveAim = 2,        // out of the aim view
    Camera_C_Trans_LeaveClose = 3,      // out of the close view
    Camera_C_Trans_AimToClose = 4,      // into the close view from the aim view
    Camera_C_Trans_Aim = 5,             // into the aim view from the normal view
    Camera_C_Trans_CombatReturn = 6,    // back to the combat orbit camera
    Camera_C_Trans_Blocked = 7,         // away from a blocked view
    Camera_C_Trans_ToPosition = 8,      // to a position the requester gives
    Camera_C_Trans_LookAt = 9,          // a look-at
    Camera_C_Trans_ToObject = 10,       // to an object (a trigger's shot)
    Camera_C_Trans_ToShot = 11,         // to a shot of the zone
    Camera_C_Trans_LookAtBack = 12,     // back from a look-at into a zone of type 2
    Camera_C_Trans_LeaveAimFixed = 13,  // out of the aim view into a zone of type 2
    Camera_C_Trans_LookAtBackHere = 14, // back from a look-at
    Camera_C_Trans_FromFree = 15,       // into the Freecam zone camera
    Camera_C_Trans_Recentre = 16,       // the recentre button
};

int32_t Camera_trk_Transition();

// The close-up field of view, searched only while mf_CloseUpFov is -1:
// with the camera aimed 1.45 above the actor anchor, the field of view of
// view 0 narrows from mf_EndFov in steps of 0.05 until the point 1.85 above
// the anchor lies within 0.05 of the top of the screen; mf_CloseUpFov is
// one step wider than the last one tried, never below 0.05. The view's
// field of view and the camera's sight are given back.
void Camera_fn_ComputeCloseUpFov(OBJ_tdst_GameObject* camera);

// Tests may watch the whoosh sounds: while set, each sound event the
// transition plays is handed to it. Null (the default) for none.
extern void (*Camera_gpfn_TransitionSoundWatch)(uint32_t event);
