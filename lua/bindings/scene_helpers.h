// The names the script interface gives the particle node's nested records:
// scripts know them at the top level, as "Particle" and the like.
#pragma once

#include "scene/nodes/particle_system_node.h"

typedef ParticleSystemNode::ParticleSystemDescriptor ParticleSystemDescriptor;
typedef ParticleSystemNode::Particle Particle;
typedef ParticleSystemNode::ParticleSystem ParticleSystem;
