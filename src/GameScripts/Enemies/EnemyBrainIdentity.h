#pragma once
// Whether an object runs the enemy brain. The model is bound under one key;
// data may also name it by a second one, and every such test accepts both.

struct OBJ_tdst_GameObject;

bool EnemyBrain_IsBrainObject(const OBJ_tdst_GameObject* o);
