<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CommandLine</name>
    <message>
        <source>%1 or %2</source>
        <translation>%1 or %2</translation>
    </message>
    <message>
        <source>Usage: velinora                 the window
       velinora --help | --version
       velinora render --model %1 [--angle-p DEG] [--angle-q DEG]
                       [--scale V] [--s S] [--n N] [--band LEVEL:TOL]...
                       [--zoom 1|2|4] [--cross] -o FILE.png|FILE.csv
       velinora render --sphere --model ... (the options of render) -o FILE.png
       velinora profile [--axis %2] [--model %3] [--scale V]
                        [--s S] [--n N] -o FILE.png|FILE.svg
Numbers take &apos;.&apos; or &apos;,&apos; as the decimal separator. --scale is in points per
degree (default 0.873); --s 0 to 2 (0.5), --n (16); angles in degrees (0).
&apos;velinora render --help&apos; and &apos;velinora profile --help&apos; list each option with
its default, and the exit statuses.
--language en|ru, anywhere on the line, sets the language of the window and
of the errors (the one last chosen in the window&apos;s menu, at first Russian).
</source>
        <translation>Usage: velinora                 the window
       velinora --help | --version
       velinora render --model %1 [--angle-p DEG] [--angle-q DEG]
                       [--scale V] [--s S] [--n N] [--band LEVEL:TOL]...
                       [--zoom 1|2|4] [--cross] -o FILE.png|FILE.csv
       velinora render --sphere --model ... (the options of render) -o FILE.png
       velinora profile [--axis %2] [--model %3] [--scale V]
                        [--s S] [--n N] -o FILE.png|FILE.svg
Numbers take &apos;.&apos; or &apos;,&apos; as the decimal separator. --scale is in points per
degree (default 0.873); --s 0 to 2 (0.5), --n (16); angles in degrees (0).
&apos;velinora render --help&apos; and &apos;velinora profile --help&apos; list each option with
its default, and the exit statuses.
--language en|ru, anywhere on the line, sets the language of the window and
of the errors (the one last chosen in the window&apos;s menu, at first Russian).
</translation>
    </message>
    <message>
        <source>Exit status:
  0  the figure was written (or this help, or the version)
  1  the arithmetic failed, or the file or this help could not be written
  2  the command line was not understood
No file is created or changed unless the status is 0.
</source>
        <translation>Exit status:
  0  the figure was written (or this help, or the version)
  1  the arithmetic failed, or the file or this help could not be written
  2  the command line was not understood
No file is created or changed unless the status is 0.
</translation>
    </message>
    <message>
        <source>velinora: write error: %1
</source>
        <translation>velinora: write error: %1
</translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for %2%3: %4</source>
        <translation>invalid value &apos;%1&apos; for %2%3: %4</translation>
    </message>
    <message>
        <source>not a number</source>
        <translation>not a number</translation>
    </message>
    <message>
        <source>out of range</source>
        <translation>out of range</translation>
    </message>
    <message>
        <source>s must lie from 0 to 2</source>
        <translation>s must lie from 0 to 2</translation>
    </message>
    <message>
        <source>the file to write, of the kind that its name ends in</source>
        <translation>the file to write, of the kind that its name ends in</translation>
    </message>
    <message>
        <source>the language of the errors, English or Russian; by default the one last chosen in the window, at first Russian</source>
        <translation>the language of the errors, English or Russian; by default the one last chosen in the window, at first Russian</translation>
    </message>
    <message>
        <source>prints this help and exits</source>
        <translation>prints this help and exits</translation>
    </message>
    <message>
        <source>prints the version and exits</source>
        <translation>prints the version and exits</translation>
    </message>
    <message>
        <source>(default %1)</source>
        <translation>(default %1)</translation>
    </message>
    <message>
        <source>the scale of the map in points per degree of slope</source>
        <translation>the scale of the map in points per degree of slope</translation>
    </message>
    <message>
        <source>the specular share of the glossy paint, 0 to 2</source>
        <translation>the specular share of the glossy paint, 0 to 2</translation>
    </message>
    <message>
        <source>the peak sharpness of the glossy paint</source>
        <translation>the peak sharpness of the glossy paint</translation>
    </message>
    <message>
        <source>expected %1</source>
        <translation>expected %1</translation>
    </message>
    <message>
        <source>missing -o FILE</source>
        <translation>missing -o FILE</translation>
    </message>
    <message>
        <source>the name is not valid UTF-8</source>
        <translation>the name is not valid UTF-8</translation>
    </message>
    <message>
        <source>FILE must end in %1</source>
        <translation>FILE must end in %1</translation>
    </message>
    <message>
        <source>unknown option &apos;%1%2&apos;</source>
        <translation>unknown option &apos;%1%2&apos;</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>the surface: %1 (required)</source>
        <translation>the surface: %1 (required)</translation>
    </message>
    <message>
        <source>the first slope angle of the source, in degrees</source>
        <translation>the first slope angle of the source, in degrees</translation>
    </message>
    <message>
        <source>the second slope angle of the source, counted upwards</source>
        <translation>the second slope angle of the source, counted upwards</translation>
    </message>
    <message>
        <source>replaces the next isoline band, at most %1 times (default %2)</source>
        <translation>replaces the next isoline band, at most %1 times (default %2)</translation>
    </message>
    <message>
        <source>draws every pixel of the picture as a block of that side</source>
        <translation>draws every pixel of the picture as a block of that side</translation>
    </message>
    <message>
        <source>draws the lit sphere instead of the map, as a PNG</source>
        <translation>draws the lit sphere instead of the map, as a PNG</translation>
    </message>
    <message>
        <source>Usage: velinora render --model %1 [OPTION]... -o FILE.png|FILE.csv
       velinora render --sphere --model %1 [OPTION]... -o FILE.png
Draws the reflectance map that the window draws for the same values, as a
picture or as the numbers behind it, or with --sphere the lit sphere, with no
display.

Options:
</source>
        <translation>Usage: velinora render --model %1 [OPTION]... -o FILE.png|FILE.csv
       velinora render --sphere --model %1 [OPTION]... -o FILE.png
Draws the reflectance map that the window draws for the same values, as a
picture or as the numbers behind it, or with --sphere the lit sphere, with no
display.

Options:
</translation>
    </message>
    <message>
        <source>
Numbers take &apos;.&apos; or &apos;,&apos; as the decimal separator.

A FILE ending in .png gets the picture, .csv the map&apos;s values: the header
x,y,p,q,cos_i,phi,zone,cos_e and one line per map pixel in row order, with
the pixel&apos;s column and row, p and q as the map computes them (q downward),
cos i, the brightness phi (empty in the self-shadowed zone), lit or shadow,
and cos e, the emission term the brightness used (empty for %1, which
%2 none); &apos;.&apos; is the decimal separator and every number reads back to
the same double.

</source>
        <translation>
Numbers take &apos;.&apos; or &apos;,&apos; as the decimal separator.

A FILE ending in .png gets the picture, .csv the map&apos;s values: the header
x,y,p,q,cos_i,phi,zone,cos_e and one line per map pixel in row order, with
the pixel&apos;s column and row, p and q as the map computes them (q downward),
cos i, the brightness phi (empty in the self-shadowed zone), lit or shadow,
and cos e, the emission term the brightness used (empty for %1, which
%2 none); &apos;.&apos; is the decimal separator and every number reads back to
the same double.

</translation>
    </message>
    <message>
        <source>takes</source>
        <translation>takes</translation>
    </message>
    <message>
        <source>take</source>
        <translation>take</translation>
    </message>
    <message>
        <source>missing --model</source>
        <translation>missing --model</translation>
    </message>
    <message>
        <source>--cross marks the map only, not the sphere</source>
        <translation>--cross marks the map only, not the sphere</translation>
    </message>
    <message>
        <source>of %1</source>
        <translation>of %1</translation>
    </message>
    <message>
        <source>plots against the gradient p or the slope angle: %1</source>
        <translation>plots against the gradient p or the slope angle: %1</translation>
    </message>
    <message>
        <source>the section of %1: %2</source>
        <translation>the section of %1: %2</translation>
    </message>
    <message>
        <source>Usage: velinora profile [OPTION]... -o FILE.png|FILE.svg
Draws the brightness along the p axis for a source in the viewer&apos;s direction,
as the window&apos;s side panel does, with no display.

Options:
</source>
        <translation>Usage: velinora profile [OPTION]... -o FILE.png|FILE.svg
Draws the brightness along the p axis for a source in the viewer&apos;s direction,
as the window&apos;s side panel does, with no display.

Options:
</translation>
    </message>
    <message>
        <source>
Numbers take &apos;.&apos; or &apos;,&apos; as the decimal separator.

A FILE ending in .png gets the picture, .svg the plot as vector lines.

</source>
        <translation>
Numbers take &apos;.&apos; or &apos;,&apos; as the decimal separator.

A FILE ending in .png gets the picture, .svg the plot as vector lines.

</translation>
    </message>
    <message>
        <source>velinora: unknown option &apos;%1&apos;
</source>
        <translation>velinora: unknown option &apos;%1&apos;
</translation>
    </message>
    <message>
        <source>velinora: unknown command &apos;%1&apos;
</source>
        <translation>velinora: unknown command &apos;%1&apos;
</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>Недопустимый вызов процедуры или аргумент</source>
        <translation>Invalid procedure call or argument</translation>
    </message>
    <message>
        <source>Переполнение</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>Деление на ноль</source>
        <translation>Division by zero</translation>
    </message>
    <message>
        <source>Несоответствие типа</source>
        <translation>Type mismatch</translation>
    </message>
    <message>
        <source>Ошибка доступа к пути/файлу</source>
        <translation>Path/File access error</translation>
    </message>
    <message>
        <source> Ошибка  № %1<byte value="xd"/>
%2</source>
        <translation> Error %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>error %1: %2</source>
        <translation>error %1: %2</translation>
    </message>
</context>
<context>
    <name>FigureDialogs</name>
    <message>
        <source>%1 или %2</source>
        <translation>%1 or %2</translation>
    </message>
    <message>
        <source>%1<byte value="xd"/>
Можно сохранить только в формате %2.</source>
        <translation>%1<byte value="xd"/>
This can be saved only as %2.</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>not a regular file</translation>
    </message>
</context>
<context>
    <name>FigureMenus</name>
    <message>
        <source>Копировать карту</source>
        <translation>Copy map</translation>
    </message>
    <message>
        <source>Сохранить карту…</source>
        <translation>Save map…</translation>
    </message>
    <message>
        <source>Сохранить карту ×2…</source>
        <translation>Save map ×2…</translation>
    </message>
    <message>
        <source>Сохранить карту ×4…</source>
        <translation>Save map ×4…</translation>
    </message>
    <message>
        <source>Сохранить значения ф…</source>
        <translation>Save φ values…</translation>
    </message>
    <message>
        <source>Показать сферу</source>
        <translation>Show sphere</translation>
    </message>
    <message>
        <source>Копировать график</source>
        <translation>Copy plot</translation>
    </message>
    <message>
        <source>Сохранить график…</source>
        <translation>Save plot…</translation>
    </message>
    <message>
        <source>Сохранить карту</source>
        <translation>Save map</translation>
    </message>
    <message>
        <source>Сохранить значения ф</source>
        <translation>Save φ values</translation>
    </message>
    <message>
        <source>Сохранить график</source>
        <translation>Save plot</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>ф (i,e,g) =</source>
        <translation>φ (i,e,g) =</translation>
    </message>
    <message>
        <source>масштаб </source>
        <translation>scale </translation>
    </message>
    <message>
        <source>Велинора</source>
        <translation>Velinora</translation>
    </message>
    <message>
        <source>ИЗОЛИНИИ ОСВЕЩЁННОСТИ</source>
        <translation>BRIGHTNESS ISOLINES</translation>
    </message>
    <message>
        <source>В этой зоне поверхность становится самозатеняющейся</source>
        <translation>In this zone the surface shadows itself</translation>
    </message>
    <message>
        <source>Функция отражательной способности</source>
        <translation>Reflectance function</translation>
    </message>
    <message>
        <source>Направление источника определяется </source>
        <translation>The source&apos;s direction is given by </translation>
    </message>
    <message>
        <source>углами (</source>
        <translation>the angles (</translation>
    </message>
    <message>
        <source>Доля зеркально отражаемого света s =</source>
        <translation>Share of specular reflection s =</translation>
    </message>
    <message>
        <source>Степень остроты пика n =</source>
        <translation>Sharpness of the peak n =</translation>
    </message>
    <message>
        <source>Зеркальная поверхность      ф = 1 при i = e</source>
        <translation>Mirror surface      φ = 1 for i = e</translation>
    </message>
    <message>
        <source>Масштаб :</source>
        <translation>Scale :</translation>
    </message>
    <message>
        <source>точек на градус</source>
        <translation>points per degree</translation>
    </message>
    <message>
        <source>ПРЕДСТАВЛЕНИЕ СЕЧЕНИЯ ЯРКОСТИ
НА ГРАФИКЕ ПРИ ИСТОЧНИКЕ СВЕТА
В НАПРАВЛЕНИИ НАБЛЮДАТЕЛЯ
</source>
        <translation>BRIGHTNESS SECTION PLOTTED
FOR A LIGHT SOURCE IN THE
DIRECTION OF THE VIEWER
</translation>
    </message>
    <message>
        <source>В виде пространства градиентов</source>
        <translation>In gradient space</translation>
    </message>
    <message>
        <source>В виде пространства углов</source>
        <translation>In angle space</translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>Интерфейс будет на этом языке со следующего запуска.</source>
        <translation>The interface will be in this language from the next start.</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Велинора</source>
        <translation>Velinora</translation>
    </message>
</context>
<context>
    <name>Models</name>
    <message>
        <source>матовая</source>
        <translation>matte</translation>
    </message>
    <message>
        <source>Матовая (ламбертова) поверхность ф = cos i</source>
        <translation>Matte (Lambertian) surface φ = cos i</translation>
    </message>
    <message>
        <source>глянцевая белая краска</source>
        <translation>glossy white paint</translation>
    </message>
    <message>
        <source>Глянцевая белая краска</source>
        <translation>Glossy white paint</translation>
    </message>
    <message>
        <source>каменистая</source>
        <translation>rocky</translation>
    </message>
    <message>
        <source>Каменистая поверхность ф = cos i / cos e</source>
        <translation>Rocky surface φ = cos i / cos e</translation>
    </message>
</context>
<context>
    <name>Probe</name>
    <message>
        <source>ф (i,e,g) = %1</source>
        <translation>φ (i,e,g) = %1</translation>
    </message>
</context>
<context>
    <name>RenderCommand</name>
    <message>
        <source>Исправьте значение %1</source>
        <translation>Correct the value %1</translation>
    </message>
</context>
<context>
    <name>Sphere</name>
    <message>
        <source>Поверхность %1, источник (%2 ; %3)</source>
        <translation>Surface: %1, source (%2 ; %3)</translation>
    </message>
    <message>
        <source>Сфера не дорисована: ошибка № %1, %2</source>
        <translation>Sphere not drawn in full: error %1, %2</translation>
    </message>
</context>
<context>
    <name>SphereWindow</name>
    <message>
        <source>Сначала постройте карту.</source>
        <translation>Draw a map first.</translation>
    </message>
    <message>
        <source>Сфера — Велинора</source>
        <translation>Sphere — Velinora</translation>
    </message>
    <message>
        <source>Копировать сферу</source>
        <translation>Copy sphere</translation>
    </message>
    <message>
        <source>Сохранить сферу…</source>
        <translation>Save sphere…</translation>
    </message>
    <message>
        <source>Сохранить сферу ×2…</source>
        <translation>Save sphere ×2…</translation>
    </message>
    <message>
        <source>Сохранить сферу ×4…</source>
        <translation>Save sphere ×4…</translation>
    </message>
    <message>
        <source>Сохранить сферу</source>
        <translation>Save sphere</translation>
    </message>
</context>
</TS>
