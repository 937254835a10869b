// Medium detail settings, chosen by the card profiles.
echo("Quality settings: medium");
$pref::Video::qualityProfile = "Medium";
