#pragma once
// Drawing an animated object outside the world pass (an effect that draws
// its owner once more): the pose is brought to where the object stands now,
// then its bones are drawn. Main thread.

struct OBJ_tdst_GameObject;

// Prepares the pose of an object with animation data; others are left alone.
void OBJ_ResetAnimation(OBJ_tdst_GameObject* o);
// Draws the bones of an object with animation data, between its script
// event callbacks as the world pass does; others are left alone.
void OBJ_RegisterGraphicObjects(OBJ_tdst_GameObject* o);
