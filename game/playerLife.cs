// The players' bodies and the mover's bullets: each bullet that hits a
// player takes off 0.35 of its 1.0; the third lays it down dead, and its
// body settles along the slope it fell on ("Player <id> is hit: damage
// <d>", "Player <id> lies dead"). The "run" animation's foot triggers give
// its footsteps.

$PlayerLife::bulletDamage = 0.35;

function DemoBullet::onCollision(%data, %shot, %hit, %fade, %where, %facing)
{
   if (!isObject(%hit) || %hit.getClassName() !$= "Player" || %hit.getState() $= "Dead")
      return;
   %hit.applyDamage($PlayerLife::bulletDamage);
   echo("Player " @ %hit.getId() @ " is hit: damage " @ %hit.getDamageLevel());
}

function DemoPlayer::onDisabled(%data, %player, %lastState)
{
   %player.setActionThread("death1", true, false);
   echo("Player " @ %player.getId() @ " lies dead");
}
