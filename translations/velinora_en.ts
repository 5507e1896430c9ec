<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AboutWindow</name>
    <message>
        <source>%1 (собрана с %2)</source>
        <translation>%1 (built with %2)</translation>
    </message>
    <message>
        <source>О программе — Велинора</source>
        <translation>About — Velinora</translation>
    </message>
    <message>
        <source>Велинора %1</source>
        <translation>Velinora %1</translation>
    </message>
    <message>
        <source>Учебная программа о восстановлении формы по закраске: карта отражательной способности в пространстве градиентов, сфера и изображения поверхностей в её свете, ориентации, восстановленные фотометрическим стерео, и высоты, проинтегрированные по ним.</source>
        <translation>A teaching tool for shape from shading: the reflectance map in gradient space, a sphere and surfaces imaged in its light, orientations recovered by photometric stereo, and the heights integrated from them.</translation>
    </message>
    <message>
        <source>Свободная программа под лицензией GNU General Public License версии 3 или любой более поздней (GPL-3.0-or-later), без каких-либо гарантий.</source>
        <translation>Free software under the GNU General Public License, version 3 or any later version (GPL-3.0-or-later), with no warranty of any kind.</translation>
    </message>
    <message>
        <source>Библиотеки:</source>
        <translation>Libraries:</translation>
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
    <message>
        <source>Показать поверхность</source>
        <translation>Show surface</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Фотографии…</source>
        <translation>Photographs…</translation>
    </message>
    <message>
        <source>Восстановить форму</source>
        <translation>Recover the shape</translation>
    </message>
    <message>
        <source>Показать высоты</source>
        <translation>Show heights</translation>
    </message>
    <message>
        <source>Форма по одному изображению</source>
        <translation>Shape from one image</translation>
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
    <name>Heights</name>
    <message>
        <source>Поле наклонов пусто: интегрировать нечего.</source>
        <translation>The field of slopes is empty: there is nothing to integrate.</translation>
    </message>
    <message>
        <source>Размеры массивов поля наклонов не совпадают с его шириной и высотой.</source>
        <translation>The arrays of the field of slopes do not match its width and height.</translation>
    </message>
    <message>
        <source>Шаг пикселя должен быть положительным числом.</source>
        <translation>The pixel pitch must be a positive number.</translation>
    </message>
    <message>
        <source>Наклон в одном из пикселей области не является конечным числом.</source>
        <translation>A slope in one pixel of the domain is not a finite number.</translation>
    </message>
    <message>
        <source>Область поверхности пуста: интегрировать нечего.</source>
        <translation>The surface’s domain is empty: there is nothing to integrate.</translation>
    </message>
    <message>
        <source>Ни один пиксель области не восстановлен: интегрировать нечего.</source>
        <translation>No pixel of the domain was recovered: there is nothing to integrate.</translation>
    </message>
    <message>
        <source>Истинные и восстановленные высоты разного размера: сравнить их нельзя.</source>
        <translation>The true and the recovered heights differ in size: they cannot be compared.</translation>
    </message>
    <message>
        <source>Область поверхности пуста: сравнивать высоты негде.</source>
        <translation>The surface’s domain is empty: there are no heights to compare.</translation>
    </message>
    <message>
        <source>Франкот–Челлаппа (БПФ)</source>
        <translation>Frankot–Chellappa (FFT)</translation>
    </message>
    <message>
        <source>Наименьшие квадраты (ДКП)</source>
        <translation>Least squares (DCT)</translation>
    </message>
    <message>
        <source>Наименьшие квадраты по области</source>
        <translation>Least squares over the domain</translation>
    </message>
</context>
<context>
    <name>HeightsWindow</name>
    <message>
        <source>Высоты — Велинора</source>
        <translation>Heights — Velinora</translation>
    </message>
    <message>
        <source>Метод:</source>
        <translation>Method:</translation>
    </message>
    <message>
        <source>Из истинных наклонов</source>
        <translation>From the true slopes</translation>
    </message>
    <message>
        <source>Каркас</source>
        <translation>Wireframe</translation>
    </message>
    <message>
        <source>Истинные высоты</source>
        <translation>True heights</translation>
    </message>
    <message>
        <source>Восстановленные высоты</source>
        <translation>Recovered heights</translation>
    </message>
    <message>
        <source>Нет восстановленных наклонов.</source>
        <translation>No recovered slopes.</translation>
    </message>
    <message>
        <source>Сохранить высоты…</source>
        <translation>Save heights…</translation>
    </message>
    <message>
        <source>Метод: %1</source>
        <translation>Method: %1</translation>
    </message>
    <message>
        <source>СКО высот: %1 (%2 % размаха)</source>
        <translation>RMS height error: %1 (%2 % of range)</translation>
    </message>
    <message>
        <source>Наибольшая ошибка: %1 (%2 % размаха)</source>
        <translation>Largest error: %1 (%2 % of range)</translation>
    </message>
    <message>
        <source>Заполнено пикселей: %1    Время: %2 мс</source>
        <translation>Pixels filled: %1    Time: %2 ms</translation>
    </message>
    <message>
        <source>%1, %2 × %3 пикселей</source>
        <translation>%1, %2 × %3 pixels</translation>
    </message>
    <message>
        <source>Сохранить высоты</source>
        <translation>Save heights</translation>
    </message>
    <message>
        <source>PNG, 16 бит (*.png);;CSV (*.csv);;OBJ (*.obj);;PLY (*.ply)</source>
        <translation>PNG, 16 bits (*.png);;CSV (*.csv);;OBJ (*.obj);;PLY (*.ply)</translation>
    </message>
    <message>
        <source>Способ интегрирования наклонов в высоты.</source>
        <translation>How the slopes are integrated into heights.</translation>
    </message>
    <message>
        <source>Интегрировать истинные наклоны поверхности вместо восстановленных.</source>
        <translation>Integrate the surface’s true slopes instead of the recovered ones.</translation>
    </message>
    <message>
        <source>Рисовать тела сеткой.</source>
        <translation>Draw the solids as a wire grid.</translation>
    </message>
    <message>
        <source>Указатель или стрелки вверх и вниз выбирают строку сечения.</source>
        <translation>The pointer or the Up and Down keys choose the section’s row.</translation>
    </message>
    <message>
        <source>Истинные и восстановленные высоты вдоль выбранной строки.</source>
        <translation>The true and the recovered heights along the chosen row.</translation>
    </message>
    <message>
        <source>Сечение высот</source>
        <translation>Height section</translation>
    </message>
    <message>
        <source>СКО высот: %1</source>
        <translation>RMS height error: %1</translation>
    </message>
    <message>
        <source>Наибольшая ошибка: %1</source>
        <translation>Largest error: %1</translation>
    </message>
    <message>
        <source>Истинной формы нет: высоты восстановлены по фотографиям, сравнивать их не с чем.</source>
        <translation>There is no true shape: these heights come from photographs, with nothing to compare them with.</translation>
    </message>
    <message>
        <source>Ошибка высот не считается: истинной формы нет.</source>
        <translation>No height error: there is no true shape.</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Справка — Велинора</source>
        <translation>Help — Velinora</translation>
    </message>
</context>
<context>
    <name>MapDrawing</name>
    <message>
        <source>Исправьте значение %1</source>
        <translation>Correct the value %1</translation>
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
    <name>Photos</name>
    <message>
        <source>Источники (%1) лежат в одной плоскости или почти: по ним не найти ориентацию.</source>
        <translation>The lights (%1) lie in one plane, or nearly: they cannot tell an orientation.</translation>
    </message>
    <message>
        <source>В файле источников «%1» в строке %2 не число источников: «%3».</source>
        <translation>The lights file “%1” has no count of lights on line %2: “%3”.</translation>
    </message>
    <message>
        <source>В файле источников «%1» строка %2 не из трёх чисел x y z: «%3».</source>
        <translation>Line %2 of the lights file “%1” is not three numbers x y z: “%3”.</translation>
    </message>
    <message>
        <source>В файле источников «%1» в строке %2 не число: «%3».</source>
        <translation>Line %2 of the lights file “%1” holds something that is not a number: “%3”.</translation>
    </message>
    <message>
        <source>В файле источников «%1» в строке %2 нулевой вектор: у него нет направления.</source>
        <translation>Line %2 of the lights file “%1” is the zero vector: it has no direction.</translation>
    </message>
    <message>
        <source>В файле источников «%1» в строке %2 источник позади предмета (z ≤ 0).</source>
        <translation>Line %2 of the lights file “%1” puts the light behind the object (z ≤ 0).</translation>
    </message>
    <message>
        <source>В файле источников «%1» указано источников %2, а записано %3.</source>
        <translation>The lights file “%1” says %2 lights but holds %3.</translation>
    </message>
    <message>
        <source>В файле источников «%1» источников %2, а фотографий %3: нужно по источнику на фотографию.</source>
        <translation>The lights file “%1” holds %2 lights for %3 photographs: one light per photograph is needed.</translation>
    </message>
    <message>
        <source>Файл «%1» пуст.</source>
        <translation>The file “%1” is empty.</translation>
    </message>
    <message>
        <source>В маске шара «%1» нет ни одной белой точки.</source>
        <translation>The sphere&apos;s mask “%1” has no white pixel.</translation>
    </message>
    <message>
        <source>Маска шара «%1» не круг: её край не ложится на окружность.</source>
        <translation>The sphere&apos;s mask “%1” is no disc: its edge does not follow a circle.</translation>
    </message>
    <message>
        <source>Маска шара «%1» не круг: её край отстоит от ближайшей окружности в среднем на %2 точки.</source>
        <translation>The sphere&apos;s mask “%1” is no disc: its edge lies %2 pixels from the nearest circle (RMS).</translation>
    </message>
    <message>
        <source>На снимке шара «%1» нет блика: шар нигде не ярче порога тени.</source>
        <translation>The sphere photograph “%1” has no highlight: the sphere is nowhere brighter than the shadow threshold.</translation>
    </message>
    <message>
        <source>Блик на снимке шара «%1» не внутри маски шара: он на её краю или за ним.</source>
        <translation>The highlight in the sphere photograph “%1” is not inside the sphere&apos;s mask: it lies at its edge or beyond.</translation>
    </message>
    <message>
        <source>На снимке шара «%1» два отдельных блика почти одной яркости: источник должен быть один.</source>
        <translation>The sphere photograph “%1” has two separate highlights of about the same brightness: there must be one light.</translation>
    </message>
    <message>
        <source>Блик на снимке шара «%1» дальше 45° от середины шара: источник позади предмета (z ≤ 0).</source>
        <translation>The highlight in the sphere photograph “%1” lies beyond 45° from the sphere&apos;s middle: the light is behind the object (z ≤ 0).</translation>
    </message>
    <message>
        <source>Снимков зеркального шара %1, а фотографий %2: нужно по снимку шара на каждую фотографию, в том же порядке.</source>
        <translation>%1 photographs of the mirror sphere for %2 photographs: one of the sphere is needed for each, in the same order.</translation>
    </message>
    <message>
        <source>Маска «%1» размером %2 × %3, а изображения размером %4 × %5.</source>
        <translation>The mask “%1” is %2 × %3 pixels, the images %4 × %5.</translation>
    </message>
    <message>
        <source>Изображение «%1» больше 4096 × 4096 точек: в нём %2 × %3.</source>
        <translation>The image “%1” is larger than 4096 × 4096 pixels: it has %2 × %3.</translation>
    </message>
    <message>
        <source>Фотографий %1, а нужно не меньше трёх: по одной на каждый источник.</source>
        <translation>%1 photographs, and at least three are needed: one for each light.</translation>
    </message>
    <message>
        <source>Файл «%1» не прочитан: его нет или он закрыт для чтения.</source>
        <translation>The file “%1” was not read: it does not exist or may not be read.</translation>
    </message>
    <message>
        <source>«%1» не обычный файл: читаются только обычные файлы.</source>
        <translation>“%1” is not a regular file: only regular files are read.</translation>
    </message>
    <message>
        <source>Файл «%1» не прочитан: это не изображение PNG, JPEG или TIFF, или оно повреждено.</source>
        <translation>The file “%1” was not read: it is no PNG, JPEG or TIFF image, or it is damaged.</translation>
    </message>
    <message>
        <source>Изображение «%1» пусто: в нём нет ни одной точки.</source>
        <translation>The image “%1” is empty: it has no pixel.</translation>
    </message>
    <message>
        <source>Фотография «%1» размером %2 × %3, а «%4» размером %5 × %6: все фотографии должны быть одного размера.</source>
        <translation>The photograph “%1” is %2 × %3 pixels and “%4” %5 × %6: all photographs must be of one size.</translation>
    </message>
    <message>
        <source>В маске «%1» нет ни одной белой точки.</source>
        <translation>The mask “%1” has no white pixel.</translation>
    </message>
    <message>
        <source>Ни одна точка фотографий не ярче порога тени %1: на них не видно предмета.</source>
        <translation>No pixel of the photographs is brighter than the shadow threshold %1: they show no object.</translation>
    </message>
</context>
<context>
    <name>PhotosWindow</name>
    <message>
        <source>Изображения (*.png *.jpg *.jpeg *.tif *.tiff)</source>
        <translation>Images (*.png *.jpg *.jpeg *.tif *.tiff)</translation>
    </message>
    <message>
        <source>Маска зеркального шара</source>
        <translation>The mirror sphere’s mask</translation>
    </message>
    <message>
        <source>Фотографии — Велинора</source>
        <translation>Photographs — Velinora</translation>
    </message>
    <message>
        <source>Фотографии…</source>
        <translation>Photographs…</translation>
    </message>
    <message>
        <source>Выбрать фотографии предмета, по одной на каждое положение лампы.</source>
        <translation>Choose the photographs of the object, one for each position of the lamp.</translation>
    </message>
    <message>
        <source>Папка…</source>
        <translation>Folder…</translation>
    </message>
    <message>
        <source>Взять все изображения папки в естественном порядке имён.</source>
        <translation>Take every image of a folder, in the natural order of their names.</translation>
    </message>
    <message>
        <source>Файл освещения…</source>
        <translation>Lights file…</translation>
    </message>
    <message>
        <source>Выбрать файл направлений ламп: по строке «x y z» на фотографию.</source>
        <translation>Choose the file of the lamps’ directions: one line “x y z” per photograph.</translation>
    </message>
    <message>
        <source>Зеркальный шар…</source>
        <translation>Mirror sphere…</translation>
    </message>
    <message>
        <source>Выбрать фотографии зеркального шара, по одной на каждую лампу, чтобы найти направления ламп.</source>
        <translation>Choose the photographs of a mirror sphere, one for each lamp, to find the lamps’ directions.</translation>
    </message>
    <message>
        <source>Маска шара…</source>
        <translation>Sphere mask…</translation>
    </message>
    <message>
        <source>Выбрать маску зеркального шара: белое на шаре.</source>
        <translation>Choose the mirror sphere’s mask: white on the sphere.</translation>
    </message>
    <message>
        <source>Маска предмета…</source>
        <translation>Object mask…</translation>
    </message>
    <message>
        <source>Выбрать маску предмета: белое на предмете.</source>
        <translation>Choose the object’s mask: white on the object.</translation>
    </message>
    <message>
        <source>Высоты…</source>
        <translation>Heights…</translation>
    </message>
    <message>
        <source>Проинтегрировать восстановленные нормали в высоты над маской.</source>
        <translation>Integrate the recovered normals into heights over the mask.</translation>
    </message>
    <message>
        <source>Тень:</source>
        <translation>Shadow:</translation>
    </message>
    <message>
        <source>Насыщение:</source>
        <translation>Saturation:</translation>
    </message>
    <message>
        <source>Гамма:</source>
        <translation>Gamma:</translation>
    </message>
    <message>
        <source>Тень</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>Отсчёт учитывается только при яркости выше этого порога.</source>
        <translation>A sample counts only when its brightness lies above this threshold.</translation>
    </message>
    <message>
        <source>Насыщение</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Отсчёт учитывается только при яркости ниже этого порога.</source>
        <translation>A sample counts only when its brightness lies below this threshold.</translation>
    </message>
    <message>
        <source>Гамма</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Яркость равна (значение / максимум) в степени гамма.</source>
        <translation>The brightness is (value / maximum) to the power gamma.</translation>
    </message>
    <message>
        <source>Фотографии</source>
        <translation>Photographs</translation>
    </message>
    <message>
        <source>Карта нормалей</source>
        <translation>Normal map</translation>
    </message>
    <message>
        <source>Альбедо</source>
        <translation>Albedo</translation>
    </message>
    <message>
        <source>Невязка</source>
        <translation>Residual</translation>
    </message>
    <message>
        <source>Указатель или стрелки рисуют на карте изофоты яркостей пикселя и его восстановленную ориентацию.</source>
        <translation>The pointer or the arrow keys draw on the map the isophotes of the pixel’s brightnesses and its recovered orientation.</translation>
    </message>
    <message>
        <source>Фотография %1</source>
        <translation>Photograph %1</translation>
    </message>
    <message>
        <source>Сколько пикселей восстановлено и невязка подгонки.</source>
        <translation>How many pixels were recovered, and the residual of the fit.</translation>
    </message>
    <message>
        <source>Яркости пикселя под указателем, его невязка и использованные лампы.</source>
        <translation>The brightnesses of the pixel under the pointer, its residual and the lamps used.</translation>
    </message>
    <message>
        <source>Что взято и почему отказано.</source>
        <translation>What was taken, and why anything was refused.</translation>
    </message>
    <message>
        <source>Выбранные файлы.</source>
        <translation>The files chosen.</translation>
    </message>
    <message>
        <source>%1 фотографий %2 × %3.</source>
        <translation>%1 photographs of %2 × %3.</translation>
    </message>
    <message>
        <source>Фотографии предмета</source>
        <translation>Photographs of the object</translation>
    </message>
    <message>
        <source>Папка с фотографиями</source>
        <translation>Folder of photographs</translation>
    </message>
    <message>
        <source>Файл освещения</source>
        <translation>Lights file</translation>
    </message>
    <message>
        <source>Файлы освещения (*.txt)</source>
        <translation>Lights files (*.txt)</translation>
    </message>
    <message>
        <source>Фотографии зеркального шара</source>
        <translation>Photographs of the mirror sphere</translation>
    </message>
    <message>
        <source>Маска предмета</source>
        <translation>The object’s mask</translation>
    </message>
    <message>
        <source>Фотографий: %1</source>
        <translation>Photographs: %1</translation>
    </message>
    <message>
        <source>Освещение: %1</source>
        <translation>Lights: %1</translation>
    </message>
    <message>
        <source>Шар: %1 фотографий</source>
        <translation>Sphere: %1 photographs</translation>
    </message>
    <message>
        <source>Маска шара: %1</source>
        <translation>Sphere mask: %1</translation>
    </message>
    <message>
        <source>Маска: %1</source>
        <translation>Mask: %1</translation>
    </message>
    <message>
        <source>Выберите фотографии.</source>
        <translation>Choose the photographs.</translation>
    </message>
    <message>
        <source>Выберите файл освещения или фотографии зеркального шара и его маску.</source>
        <translation>Choose a lights file, or photographs of a mirror sphere and its mask.</translation>
    </message>
    <message>
        <source>Порог тени должен быть ниже порога насыщения.</source>
        <translation>The shadow threshold must lie below the saturation threshold.</translation>
    </message>
    <message>
        <source>(%1, %2)</source>
        <translation>(%1, %2)</translation>
    </message>
    <message>
        <source>яркости %1</source>
        <translation>brightnesses %1</translation>
    </message>
    <message>
        <source>вне маски</source>
        <translation>outside the mask</translation>
    </message>
    <message>
        <source>невязка %1</source>
        <translation>residual %1</translation>
    </message>
    <message>
        <source>лампы %1 из %2: %3</source>
        <translation>lamps %1 of %2: %3</translation>
    </message>
    <message>
        <source>мало ламп: %1 из %2</source>
        <translation>too few lamps: %1 of %2</translation>
    </message>
</context>
<context>
    <name>PictureMenu</name>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Сохранить PNG…</source>
        <translation>Save PNG…</translation>
    </message>
    <message>
        <source>Сохранить PNG ×%1…</source>
        <translation>Save PNG ×%1…</translation>
    </message>
    <message>
        <source>Сохранить PNG</source>
        <translation>Save PNG</translation>
    </message>
    <message>
        <source>Сохранить SVG…</source>
        <translation>Save SVG…</translation>
    </message>
    <message>
        <source>Сохранить SVG</source>
        <translation>Save SVG</translation>
    </message>
    <message>
        <source>Сохранить значения…</source>
        <translation>Save values…</translation>
    </message>
    <message>
        <source>Сохранить значения</source>
        <translation>Save values</translation>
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
    <name>RecoveryWindow</name>
    <message>
        <source>Восстановление формы — Велинора</source>
        <translation>Shape recovery — Velinora</translation>
    </message>
    <message>
        <source>Яркость ф, источник %1</source>
        <translation>Brightness φ, source %1</translation>
    </message>
    <message>
        <source>Восстановленные нормали</source>
        <translation>Recovered normals</translation>
    </message>
    <message>
        <source>Истинные нормали</source>
        <translation>True normals</translation>
    </message>
    <message>
        <source>Угловая ошибка</source>
        <translation>Angular error</translation>
    </message>
    <message>
        <source>5° и более</source>
        <translation>5° and more</translation>
    </message>
    <message>
        <source>Шум, σ:</source>
        <translation>Noise, σ:</translation>
    </message>
    <message>
        <source>Зерно шума:</source>
        <translation>Noise seed:</translation>
    </message>
    <message>
        <source>8 бит</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>Высоты…</source>
        <translation>Heights…</translation>
    </message>
    <message>
        <source>Исправьте σ шума: число от 0 до 1.</source>
        <translation>Correct the noise σ: a number from 0 to 1.</translation>
    </message>
    <message>
        <source>Исправьте угол источника: число строго между -90 и 90.</source>
        <translation>Correct the source angle: a number strictly between -90 and 90.</translation>
    </message>
    <message>
        <source>%1, поверхность %2, размер %3 × %4.</source>
        <translation>%1, %2 surface, size %3 × %4.</translation>
    </message>
    <message>
        <source>ф%1 %2</source>
        <translation>φ%1 %2</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>ошибка %1</source>
        <translation>error %1</translation>
    </message>
    <message>
        <source>не восстановлено: не освещено всеми источниками</source>
        <translation>not recovered: not lit by every source</translation>
    </message>
    <message>
        <source>не восстановлено: неоднозначно</source>
        <translation>not recovered: ambiguous</translation>
    </message>
    <message>
        <source>не восстановлено: нет подгонки</source>
        <translation>not recovered: no fit</translation>
    </message>
    <message>
        <source>Восстановлено %1 из %2 пикселей; не восстановлено: не освещено %3, неоднозначно %4, нет подгонки %5.</source>
        <translation>Recovered %1 of %2 pixels; not recovered: unlit %3, ambiguous %4, no fit %5.</translation>
    </message>
    <message>
        <source>
Угловая ошибка: средняя %1, медиана %2, 95-й процентиль %3, наибольшая %4.</source>
        <translation>
Angular error: mean %1, median %2, 95th percentile %3, largest %4.</translation>
    </message>
    <message>
        <source>
Альбедо: среднее %1.</source>
        <translation>
Albedo: mean %1.</translation>
    </message>
    <message>
        <source>Указатель или стрелки рисуют на карте изофоты яркостей пикселя и его истинную ориентацию.</source>
        <translation>The pointer or the arrow keys draw the isophotes of the pixel’s brightnesses and its true orientation on the map.</translation>
    </message>
    <message>
        <source>Угол a источника в градусах, строго между -90 и 90.</source>
        <translation>The source’s angle a in degrees, strictly between -90 and 90.</translation>
    </message>
    <message>
        <source>Угол b источника в градусах, строго между -90 и 90.</source>
        <translation>The source’s angle b in degrees, strictly between -90 and 90.</translation>
    </message>
    <message>
        <source>σ гауссова шума, добавляемого к каждой яркости, от 0 до 1.</source>
        <translation>The σ of the Gaussian noise added to each brightness, from 0 to 1.</translation>
    </message>
    <message>
        <source>Зерно генератора шума: то же зерно даёт тот же шум.</source>
        <translation>The noise generator’s seed: the same seed gives the same noise.</translation>
    </message>
    <message>
        <source>Округлять яркости до 256 уровней, как 8-битная камера.</source>
        <translation>Round the brightnesses to 256 levels, as an 8-bit camera does.</translation>
    </message>
    <message>
        <source>Проинтегрировать восстановленные наклоны в высоты.</source>
        <translation>Integrate the recovered slopes into heights.</translation>
    </message>
    <message>
        <source>Источники (a° ; b°):</source>
        <translation>Sources (a° ; b°):</translation>
    </message>
    <message>
        <source>Добавить источник</source>
        <translation>Add a source</translation>
    </message>
    <message>
        <source>Убрать источник %1 (источников нужно не меньше %2).</source>
        <translation>Remove source %1 (at least %2 sources are needed).</translation>
    </message>
    <message>
        <source>Добавить ещё один источник (всего не больше %1).</source>
        <translation>Add one more source (%1 at most).</translation>
    </message>
</context>
<context>
    <name>SectionPlot</name>
    <message>
        <source>Строка %1, столбцы 0–%2</source>
        <translation>Row %1, columns 0–%2</translation>
    </message>
    <message>
        <source>истинная</source>
        <translation>true</translation>
    </message>
    <message>
        <source>восстановленная</source>
        <translation>recovered</translation>
    </message>
</context>
<context>
    <name>SfsWindow</name>
    <message>
        <source>Форма по одному изображению — Велинора</source>
        <translation>Shape from one image — Velinora</translation>
    </message>
    <message>
        <source>Изображение</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Восстановленный рельеф</source>
        <translation>Recovered relief</translation>
    </message>
    <message>
        <source>Угловая ошибка</source>
        <translation>Angular error</translation>
    </message>
    <message>
        <source>Сходимость</source>
        <translation>Convergence</translation>
    </message>
    <message>
        <source>Метод:</source>
        <translation>Method:</translation>
    </message>
    <message>
        <source>Дано:</source>
        <translation>Given:</translation>
    </message>
    <message>
        <source>Итераций за шаг:</source>
        <translation>Iterations a step:</translation>
    </message>
    <message>
        <source>Высоты особых точек</source>
        <translation>Heights of the singular points</translation>
    </message>
    <message>
        <source>Заслоняющий контур</source>
        <translation>Occluding boundary</translation>
    </message>
    <message>
        <source>Высоты на краю изображения</source>
        <translation>Heights on the image border</translation>
    </message>
    <message>
        <source>Высота самой низкой точки</source>
        <translation>Height of the lowest point</translation>
    </message>
    <message>
        <source>На краю области нормаль перпендикулярна взгляду и направлена наружу.</source>
        <translation>On the domain&apos;s rim the normal is perpendicular to the view and points outwards.</translation>
    </message>
    <message>
        <source>Высоты пикселей области на краю изображения берутся из истинной поверхности.</source>
        <translation>The heights of the domain&apos;s pixels on the image border are taken from the true surface.</translation>
    </message>
    <message>
        <source>Высота самой низкой точки области берётся из истинной поверхности.</source>
        <translation>The height of the domain&apos;s lowest point is taken from the true surface.</translation>
    </message>
    <message>
        <source>Пуск</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Шаг</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>Высоты…</source>
        <translation>Heights…</translation>
    </message>
    <message>
        <source>Метод восстановления высот по одному изображению.</source>
        <translation>The method that recovers the heights from one image.</translation>
    </message>
    <message>
        <source>Сколько итераций делает «Шаг» и после скольких итераций запуск сообщает состояние.</source>
        <translation>How many iterations Step makes, and after how many a run reports its state.</translation>
    </message>
    <message>
        <source>Запустить итерации до сходимости или до их предела.</source>
        <translation>Run the iterations until they converge or reach their limit.</translation>
    </message>
    <message>
        <source>Остановить итерации, сохранив достигнутое.</source>
        <translation>Stop the iterations, keeping what they reached.</translation>
    </message>
    <message>
        <source>Сделать заданное число итераций.</source>
        <translation>Make the given number of iterations.</translation>
    </message>
    <message>
        <source>Открыть окно высот для наклонов, найденных методом.</source>
        <translation>Open the heights window for the slopes the method found.</translation>
    </message>
    <message>
        <source>Указатель или стрелки рисуют на карте изофоту яркости пикселя, ориентацию метода и истинную ориентацию.</source>
        <translation>The pointer or the arrow keys draw on the map the isophote of the pixel&apos;s brightness, the method&apos;s orientation and the true one.</translation>
    </message>
    <message>
        <source>Ошибка высот и невязка яркости в зависимости от номера итерации.</source>
        <translation>The height error and the brightness residual against the iteration.</translation>
    </message>
    <message>
        <source>ошибка высот, % размаха</source>
        <translation>height error, % of range</translation>
    </message>
    <message>
        <source>невязка яркости</source>
        <translation>brightness residual</translation>
    </message>
    <message>
        <source>итерация</source>
        <translation>iteration</translation>
    </message>
    <message>
        <source>Откройте окно поверхности: метод работает с её изображением.</source>
        <translation>Open the surface window: the method works on its image.</translation>
    </message>
    <message>
        <source>%1, %2 × %3; %4; источник (%5° ; %6°)</source>
        <translation>%1, %2 × %3; %4; source (%5° ; %6°)</translation>
    </message>
    <message>
        <source>Готово к запуску.</source>
        <translation>Ready to start.</translation>
    </message>
    <message>
        <source>Готово: %1 итераций.</source>
        <translation>Done: %1 iterations.</translation>
    </message>
    <message>
        <source>Итерация %1.</source>
        <translation>Iteration %1.</translation>
    </message>
    <message>
        <source>ф %1</source>
        <translation>φ %1</translation>
    </message>
    <message>
        <source>метод (%1 ; %2)</source>
        <translation>method (%1 ; %2)</translation>
    </message>
    <message>
        <source>истина (%1 ; %2)</source>
        <translation>true (%1 ; %2)</translation>
    </message>
    <message>
        <source>ошибка %1°</source>
        <translation>error %1°</translation>
    </message>
    <message>
        <source>Особые точки — самые яркие</source>
        <translation>Singular points: the brightest</translation>
    </message>
    <message>
        <source>Изображение:</source>
        <translation>Image:</translation>
    </message>
    <message>
        <source>из окна поверхности</source>
        <translation>from the surface window</translation>
    </message>
    <message>
        <source>из файла</source>
        <translation>from a file</translation>
    </message>
    <message>
        <source>Открыть…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>Источник x : y : z</source>
        <translation>Source x : y : z</translation>
    </message>
    <message>
        <source>Изображение поверхности из окна поверхности под источником карты.</source>
        <translation>The image of the surface in the surface window under the map&apos;s source.</translation>
    </message>
    <message>
        <source>Изображение из файла PNG в оттенках серого с его маской.</source>
        <translation>The image of a greyscale PNG file with its mask.</translation>
    </message>
    <message>
        <source>Выбрать изображение PNG в оттенках серого и затем его маску.</source>
        <translation>Choose a greyscale PNG image, then its mask.</translation>
    </message>
    <message>
        <source>Направление на источник для файла в координатах камеры: x вправо, y вверх, z к камере, z &gt; 0.</source>
        <translation>The direction of the file&apos;s source in the camera&apos;s coordinates: x to the right, y up, z toward the camera, z &gt; 0.</translation>
    </message>
    <message>
        <source>Высоты самых ярких точек (локальных максимумов яркости) берутся из истинной поверхности, для файла равны 0. Кольца над изображением можно двигать мышью.</source>
        <translation>The heights of the brightest points (the local maxima of brightness) are taken from the true surface, 0 for a file. The rings over the image can be moved with the mouse.</translation>
    </message>
    <message>
        <source>Кольца — особые точки: перетащите кольцо на другой пиксель; Ctrl+щелчок добавляет точку или убирает кольцо; Insert и Delete — то же у пикселя стрелок.</source>
        <translation>The rings are the singular points: drag a ring to another pixel; Ctrl+click adds a point or takes a ring away; Insert and Delete do the same at the arrow keys&apos; pixel.</translation>
    </message>
    <message>
        <source>Нарисуйте карту: метод берёт из неё модель отражения.</source>
        <translation>Draw a map: the method takes its reflectance model from it.</translation>
    </message>
    <message>
        <source>%1, %2 × %3; %4; источник (%5 ; %6 ; %7)</source>
        <translation>%1, %2 × %3; %4; source (%5 ; %6 ; %7)</translation>
    </message>
    <message>
        <source>Изображения PNG в оттенках серого (*.png)</source>
        <translation>Greyscale PNG images (*.png)</translation>
    </message>
    <message>
        <source>Изображение для формы по одному изображению</source>
        <translation>Image for shape from one image</translation>
    </message>
    <message>
        <source>Маска изображения</source>
        <translation>Mask of the image</translation>
    </message>
    <message>
        <source>Читается «%1»…</source>
        <translation>Reading “%1”…</translation>
    </message>
    <message>
        <source>Источник задаётся тремя числами x : y : z через двоеточие.</source>
        <translation>The source is three numbers x : y : z separated by colons.</translation>
    </message>
    <message>
        <source>%1, маска %2</source>
        <translation>%1, mask %2</translation>
    </message>
    <message>
        <source>Истинная форма файла неизвестна: угловой ошибки нет.</source>
        <translation>The file&apos;s true shape is unknown: there is no angular error.</translation>
    </message>
    <message>
        <source>ошибка высот: истина неизвестна</source>
        <translation>height error: truth unknown</translation>
    </message>
</context>
<context>
    <name>ShapeFromShading</name>
    <message>
        <source>Метод разошёлся на итерации %1: высота перестала быть конечным числом.</source>
        <translation>The method diverged at iteration %1: a height is no longer a finite number.</translation>
    </message>
    <message>
        <source>Высоты особых точек, края изображения и самой низкой точки известны только для поверхности с истинной формой; для файла задайте их точками.</source>
        <translation>The heights of the singular points, of the image border and of the lowest point are known only for a surface whose true shape is known; for a file, give them as points.</translation>
    </message>
    <message>
        <source>Изображение меньше 3 × 3 пикселей: восстанавливать форму не по чему.</source>
        <translation>The image is smaller than 3 × 3 pixels: there is nothing to recover the shape from.</translation>
    </message>
    <message>
        <source>Маска другого размера, чем изображение.</source>
        <translation>The mask is not the size of the image.</translation>
    </message>
    <message>
        <source>Истинная форма другого размера, чем изображение.</source>
        <translation>The true shape is not the size of the image.</translation>
    </message>
    <message>
        <source>В изображении есть яркость, не являющаяся конечным числом.</source>
        <translation>The image has a brightness that is not a finite number.</translation>
    </message>
    <message>
        <source>Область поверхности пуста: восстанавливать форму негде.</source>
        <translation>The surface&apos;s domain is empty: there is nowhere to recover the shape.</translation>
    </message>
    <message>
        <source>Изображение тёмное целиком: яркость ничего не говорит о форме.</source>
        <translation>The image is dark throughout: its brightness tells nothing of the shape.</translation>
    </message>
    <message>
        <source>Изображение насыщено целиком: яркость ничего не говорит о форме.</source>
        <translation>The image is saturated throughout: its brightness tells nothing of the shape.</translation>
    </message>
    <message>
        <source>Источник ниже горизонта или на нём: он не освещает поверхность сверху.</source>
        <translation>The source is below the horizon or on it: it does not light the surface from above.</translation>
    </message>
    <message>
        <source>Метод «%1» берёт только источник прямо над поверхностью (0 ; 0).</source>
        <translation>The method “%1” takes only a source straight above the surface (0 ; 0).</translation>
    </message>
    <message>
        <source>Точка (%1 ; %2) с известной высотой лежит вне области поверхности.</source>
        <translation>The point (%1 ; %2) of known height lies outside the surface&apos;s domain.</translation>
    </message>
    <message>
        <source>Высота точки (%1 ; %2) не является конечным числом.</source>
        <translation>The height of the point (%1 ; %2) is not a finite number.</translation>
    </message>
    <message>
        <source>Методу нужны высоты каких-нибудь точек: особых точек, края изображения, самой низкой точки или заданных.</source>
        <translation>The method needs the heights of some points: the singular points, the image border, the lowest point or given points.</translation>
    </message>
    <message>
        <source>Методу нужен заслоняющий контур: нормали на краю области.</source>
        <translation>The method needs the occluding boundary: the normals on the domain&apos;s rim.</translation>
    </message>
    <message>
        <source>Быстрый марш (Киммел–Сетиан)</source>
        <translation>Fast marching (Kimmel–Sethian)</translation>
    </message>
    <message>
        <source>Развёртки Лакса–Фридрихса (Као, Ошер, Цянь)</source>
        <translation>Lax–Friedrichs sweeping (Kao, Osher, Qian)</translation>
    </message>
    <message>
        <source>Вариационный метод Хорна</source>
        <translation>Horn&apos;s variational method</translation>
    </message>
    <message>
        <source>Цай–Шах (линейный; на этих изображениях не сходится к поверхности)</source>
        <translation>Tsai–Shah (linear; does not converge to the surface on these images)</translation>
    </message>
    <message>
        <source>Часть области поверхности у точки (%1 ; %2) не связана ни с одной точкой известной высоты: метод до неё не дойдёт.</source>
        <translation>The part of the surface&apos;s domain at the point (%1 ; %2) is joined to no point of known height: the method cannot reach it.</translation>
    </message>
    <message>
        <source>Маска размером %1 × %2 пикселей, а изображение %3 × %4: они должны быть одного размера.</source>
        <translation>The mask is %1 × %2 pixels and the image %3 × %4: they must be the same size.</translation>
    </message>
    <message>
        <source>Под источником прямо над поверхностью метод не сдвинется с плоского начала: дайте ему высоты на краю изображения или заслоняющий контур.</source>
        <translation>Under the source straight above the method does not move from its flat start: give it the heights on the image's border or the occluding boundary.</translation>
    </message>
</context>
<context>
    <name>ShapeView</name>
    <message>
        <source>Истинная форма</source>
        <translation>True shape</translation>
    </message>
    <message>
        <source>Восстановленная форма</source>
        <translation>Recovered shape</translation>
    </message>
</context>
<context>
    <name>Shapes</name>
    <message>
        <source>Сфера</source>
        <translation>Sphere</translation>
    </message>
    <message>
        <source>Ваза</source>
        <translation>Vase</translation>
    </message>
    <message>
        <source>Холмы</source>
        <translation>Hills</translation>
    </message>
    <message>
        <source>Конус</source>
        <translation>Cone</translation>
    </message>
    <message>
        <source>Пирамида</source>
        <translation>Pyramid</translation>
    </message>
</context>
<context>
    <name>SolidsView</name>
    <message>
        <source>OpenGL недоступен: формы нарисованы упрощённо.</source>
        <translation>OpenGL is not available: the shapes are drawn simplified.</translation>
    </message>
    <message>
        <source>Цвет:</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>Освещение</source>
        <translation>Lighting</translation>
    </message>
    <message>
        <source>Альбедо</source>
        <translation>Albedo</translation>
    </message>
    <message>
        <source>Цвета нормалей</source>
        <translation>Normal colours</translation>
    </message>
    <message>
        <source>Угловая ошибка</source>
        <translation>Angular error</translation>
    </message>
    <message>
        <source>Высота</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Одна камера для обеих</source>
        <translation>One camera for both</translation>
    </message>
    <message>
        <source>Истинная форма</source>
        <translation>True shape</translation>
    </message>
    <message>
        <source>Восстановленная форма</source>
        <translation>Recovered shape</translation>
    </message>
    <message>
        <source>Перетаскивание или стрелки поворачивают тела; двойной щелчок или Home возвращает их.</source>
        <translation>Dragging or the arrow keys turn the solids; a double click or Home turns them back.</translation>
    </message>
    <message>
        <source>Чем окрашены тела: светом источника, альбедо, нормалями, ошибкой или высотой.</source>
        <translation>What colours the solids: the source&apos;s light, the albedo, the normals, the error or the height.</translation>
    </message>
    <message>
        <source>Поворачивать и приближать оба тела вместе.</source>
        <translation>Turn and zoom both solids together.</translation>
    </message>
    <message>
        <source>Перетаскивание поворачивает, колесо приближает, правая кнопка или Shift сдвигают; двойной щелчок или Home возвращает вид.</source>
        <translation>Dragging turns, the wheel zooms, the right button or Shift pans; a double click or Home puts the view back.</translation>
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
    <message>
        <source>Сфера под источником карты; указатель или стрелки показывают ориентацию точки на карте.</source>
        <translation>The sphere under the map’s source; the pointer or the arrow keys show a point’s orientation on the map.</translation>
    </message>
</context>
<context>
    <name>Stereo</name>
    <message>
        <source>Источники %1 и %2 светят с одного направления: нужны три разных источника.</source>
        <translation>Sources %1 and %2 shine from one direction: three different sources are needed.</translation>
    </message>
    <message>
        <source>Направления трёх источников лежат в одной плоскости (или почти): по трём яркостям ориентацию не восстановить.</source>
        <translation>The three sources’ directions lie in one plane (or nearly): three brightnesses cannot give the orientation.</translation>
    </message>
    <message>
        <source>Источников %1: нужно от %2 до %3.</source>
        <translation>%1 sources: from %2 to %3 are needed.</translation>
    </message>
    <message>
        <source>Источники %1 и %2 светят с одного направления: нужны разные источники.</source>
        <translation>Sources %1 and %2 shine from one direction: different sources are needed.</translation>
    </message>
    <message>
        <source>Направления всех источников лежат в одной плоскости (или почти): по их яркостям ориентацию не восстановить.</source>
        <translation>All the sources’ directions lie in one plane (or nearly): their brightnesses cannot give the orientation.</translation>
    </message>
</context>
<context>
    <name>Surface</name>
    <message>
        <source>Файл «%1» пуст.</source>
        <translation>The file “%1” is empty.</translation>
    </message>
    <message>
        <source>Файл «%1» не прочитан: это не изображение PNG или оно повреждено.</source>
        <translation>The file “%1” was not read: it is no PNG image, or a damaged one.</translation>
    </message>
    <message>
        <source>Изображение «%1» больше 2048 × 2048 точек: в нём %2 × %3.</source>
        <translation>The image “%1” is larger than 2048 × 2048 pixels: it has %2 × %3.</translation>
    </message>
    <message>
        <source>Изображение «%1» пусто: в нём нет ни одной точки.</source>
        <translation>The image “%1” is empty: it has no pixel.</translation>
    </message>
    <message>
        <source>Изображение «%1» с прозрачностью, а высоты читаются только из серого PNG в 8 или 16 бит без неё.</source>
        <translation>The image “%1” has transparency; heights are read only from a greyscale PNG of 8 or 16 bits without it.</translation>
    </message>
    <message>
        <source>Изображение «%1» цветное, а высоты читаются только из серого PNG в 8 или 16 бит.</source>
        <translation>The image “%1” is in colour; heights are read only from a greyscale PNG of 8 or 16 bits.</translation>
    </message>
    <message>
        <source>Изображение «%1» записано как цветное, а высоты читаются только из серого PNG в 8 или 16 бит.</source>
        <translation>The image “%1” is stored as colour; heights are read only from a greyscale PNG of 8 or 16 bits.</translation>
    </message>
    <message>
        <source>Изображение «%1» серое, но не в 8 или 16 бит на точку.</source>
        <translation>The image “%1” is grey, but not of 8 or 16 bits a pixel.</translation>
    </message>
    <message>
        <source>Файл «%1» не прочитан: его нет.</source>
        <translation>The file “%1” was not read: it does not exist.</translation>
    </message>
    <message>
        <source>Файл «%1» не прочитан: он закрыт для чтения.</source>
        <translation>The file “%1” was not read: it may not be read.</translation>
    </message>
    <message>
        <source>Файл «%1» не прочитан: символические ссылки на пути к нему замкнуты в круг.</source>
        <translation>The file “%1” was not read: the symbolic links on its path form a loop.</translation>
    </message>
    <message>
        <source>Файл «%1» не прочитан: %2.</source>
        <translation>The file “%1” was not read: %2.</translation>
    </message>
    <message>
        <source>«%1» — папка, а не файл.</source>
        <translation>“%1” is a folder, not a file.</translation>
    </message>
    <message>
        <source>«%1» — канал (FIFO), а не обычный файл.</source>
        <translation>“%1” is a pipe (FIFO), not a regular file.</translation>
    </message>
    <message>
        <source>«%1» — символьное устройство, а не обычный файл.</source>
        <translation>“%1” is a character device, not a regular file.</translation>
    </message>
    <message>
        <source>«%1» — блочное устройство, а не обычный файл.</source>
        <translation>“%1” is a block device, not a regular file.</translation>
    </message>
    <message>
        <source>«%1» — сокет, а не обычный файл.</source>
        <translation>“%1” is a socket, not a regular file.</translation>
    </message>
    <message>
        <source>«%1» — символическая ссылка на файл, которого нет.</source>
        <translation>“%1” is a symbolic link to a file that does not exist.</translation>
    </message>
</context>
<context>
    <name>SurfaceView</name>
    <message>
        <source>Копировать изображение</source>
        <translation>Copy image</translation>
    </message>
    <message>
        <source>Сохранить изображение ×%1…</source>
        <translation>Save image ×%1…</translation>
    </message>
    <message>
        <source>OpenGL не отвечает: форма не нарисована.</source>
        <translation>OpenGL does not respond: the shape is not drawn.</translation>
    </message>
    <message>
        <source>Сохранить изображение</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>PNG (*.png)</source>
        <translation>PNG (*.png)</translation>
    </message>
    <message>
        <source>Изображение не удалось нарисовать: у вида нет OpenGL.</source>
        <translation>The image could not be drawn: the view has no OpenGL.</translation>
    </message>
    <message>
        <source>Изображение %1 × %2 пикселей не удалось нарисовать: оно больше, чем позволяет OpenGL.</source>
        <translation>The image of %1 × %2 pixels could not be drawn: it is larger than OpenGL allows.</translation>
    </message>
</context>
<context>
    <name>SurfaceWindow</name>
    <message>
        <source>Сначала постройте карту.</source>
        <translation>Draw a map first.</translation>
    </message>
    <message>
        <source>Из файла…</source>
        <translation>From a file…</translation>
    </message>
    <message>
        <source>Поверхность — Велинора</source>
        <translation>Surface — Velinora</translation>
    </message>
    <message>
        <source>Поверхность:</source>
        <translation>Surface:</translation>
    </message>
    <message>
        <source>Сторона изображения N:</source>
        <translation>Image side N:</translation>
    </message>
    <message>
        <source>Масштаб высот k:</source>
        <translation>Height scale k:</translation>
    </message>
    <message>
        <source>Падающие тени</source>
        <translation>Cast shadows</translation>
    </message>
    <message>
        <source>Восстановить форму…</source>
        <translation>Recover the shape…</translation>
    </message>
    <message>
        <source>Копировать изображение</source>
        <translation>Copy image</translation>
    </message>
    <message>
        <source>Сохранить изображение…</source>
        <translation>Save image…</translation>
    </message>
    <message>
        <source>Сохранить изображение ×2…</source>
        <translation>Save image ×2…</translation>
    </message>
    <message>
        <source>Сохранить изображение ×4…</source>
        <translation>Save image ×4…</translation>
    </message>
    <message>
        <source>Сохранить значения…</source>
        <translation>Save values…</translation>
    </message>
    <message>
        <source>Открыть файл высот</source>
        <translation>Open a height file</translation>
    </message>
    <message>
        <source>Масштаб высот k: число больше 0 и не больше %1.</source>
        <translation>Height scale k: a number above 0 and at most %1.</translation>
    </message>
    <message>
        <source>Изображение не дорисовано: ошибка № %1, %2</source>
        <translation>Image not drawn whole: error %1, %2</translation>
    </message>
    <message>
        <source>Сохранить изображение</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>Сохранить значения</source>
        <translation>Save values</translation>
    </message>
    <message>
        <source>Изображение поверхности под источником карты; указатель или стрелки показывают ориентацию пикселя на карте.</source>
        <translation>The surface’s image under the map’s source; the pointer or the arrow keys show a pixel’s orientation on the map.</translation>
    </message>
    <message>
        <source>Поверхность, которую снимает камера, или файл высот PNG.</source>
        <translation>The surface the camera takes, or a PNG height file.</translation>
    </message>
    <message>
        <source>Число пикселей по стороне изображения.</source>
        <translation>The number of pixels along a side of the image.</translation>
    </message>
    <message>
        <source>Множитель высот поверхности: больше — круче склоны.</source>
        <translation>The surface’s height factor: larger, steeper slopes.</translation>
    </message>
    <message>
        <source>Затенять точки, которые заслоняет от источника сама поверхность.</source>
        <translation>Shade the points that the surface itself hides from the source.</translation>
    </message>
    <message>
        <source>Восстановить ориентации по трём изображениям этой поверхности.</source>
        <translation>Recover the orientations from three images of this surface.</translation>
    </message>
    <message>
        <source>Форма по одному изображению…</source>
        <translation>Shape from one image…</translation>
    </message>
</context>
<context>
    <name>WorkStatus</name>
    <message>
        <source>Пересчитывается…</source>
        <translation>Recomputing…</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Прервать вычисление; на экране остаётся прежнее.</source>
        <translation>Stop the computation; what is on show stays.</translation>
    </message>
</context>
</TS>
