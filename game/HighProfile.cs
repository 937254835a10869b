// High detail settings, chosen by the card profiles.
echo("Quality settings: high");
$pref::Video::qualityProfile = "High";
