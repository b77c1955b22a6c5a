/*
 * Describes the particle system to the meta layer: the names of its shapes, its settings as
 * fields, and the calls that control playback. Each registration ties a string to an enumerator or
 * a member pointer, and the chained calls build up one type's description.
 */
#include "platform/fx/particle_system.h"
#include "platform/meta/meta.h"
#include "platform/scene/builtin_meta.h"

namespace cb::scene {

void RegisterFxTypes() {
  // The strings differ from the enumerators only in their first letter, so LetterZ is "letterZ".
  // They are separate from the C++ names: renaming an enumerator leaves its string as it was.
  meta::Enum<ParticleShape>("ParticleShape", {{"disc", ParticleShape::Disc},
                                              {"puff", ParticleShape::Puff},
                                              {"star", ParticleShape::Star},
                                              {"square", ParticleShape::Square},
                                              {"letterZ", ParticleShape::LetterZ},
                                              {"spark", ParticleShape::Spark}});
  // Members are named twice, as a string and as a pointer. The compiler checks only the pointer,
  // so a misspelt string still builds and registers under the wrong name.
  meta::Type<ParticleSystem>()
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("burst", &ParticleSystem::burst)
      .Field("rate", &ParticleSystem::rate)
      .Field("duration", &ParticleSystem::duration)
      .Field("playOnEnable", &ParticleSystem::playOnEnable)
      .Field("quietFor", &ParticleSystem::quietFor)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("lifetimeSpread", &ParticleSystem::lifetimeSpread)
      .Field("speed", &ParticleSystem::speed)
      .Field("speedSpread", &ParticleSystem::speedSpread)
      .Field("direction", &ParticleSystem::direction)
      .Field("spread", &ParticleSystem::spread)
      .Field("radius", &ParticleSystem::radius)
      .Field("offset", &ParticleSystem::offset)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("drag", &ParticleSystem::drag)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("colors", &ParticleSystem::colors)
      .Field("shape", &ParticleSystem::shape)
      .Field("seed", &ParticleSystem::seed)
      .Method<&ParticleSystem::Play>("Play")
      .Method<&ParticleSystem::Stop>("Stop")
      .Method<&ParticleSystem::Clear>("Clear");
}

}  // namespace cb::scene
