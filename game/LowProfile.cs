// Low detail settings, chosen by the card profiles.
echo("Quality settings: low");
$pref::Video::qualityProfile = "Low";
