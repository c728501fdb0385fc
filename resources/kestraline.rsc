<?xml version="1.0" encoding="UTF-8"?>
<!-- The application's resource file: installed beside the application in the host's folder for
     applications and opened once at load, read-write when it can be. -->
<KestralineResources application="KESTRALINE" version="8.01.76"/>
